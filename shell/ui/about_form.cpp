/*
 * Builds the about dialog, fills in the school centre's data and watches the keyboard for a word
 * that uncovers a picture. The constructor paints the picture at once and keeps it hidden.
 * FormCreate sets the two centre labels, whose values ReadCentreName and ReadCentreId take from an
 * INI file. keyPressEvent turns each key into Windows-1252 and passes the printable ones to
 * FormKeyPress, which collects them and compares them with the word.
 */
#include "shell/ui/about_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/codepage.h"
#include "platform/ini.h"
#include "shell/ui/named_widgets.h"

namespace zw {

namespace {

// The word that shows the picture (Windows-1252) and how many keys the
// dialog listens to.
constexpr const char* kHiddenWord = "l\xE1piz";
// The limit counts the keys over the dialog's whole life; finding the word empties typed_ but
// leaves keyCount_ as it is.
constexpr int kMaxTypedKeys = 19;

// A week of lessons in the colours of the timetables, with a pencil across
// it.
QPixmap HiddenPicture()
{
    QPixmap picture(240, 150);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(255, 204, 153), QColor(153, 204, 255), QColor(204, 255, 153),
                              QColor(255, 153, 204), QColor(255, 255, 153), QColor(204, 153, 255)};
    for (int day = 0; day < 5; ++day) {
        for (int period = 0; period < 6; ++period) {
            const QRect cell(10 + day * 44, 8 + period * 22, 42, 20);
            // Neighbours differ in colour: a step of one day moves 2 places in the list and a step
            // of one period 3. Day 1, period 2 gives (2 + 6) % 6 = 2, the third colour.
            p.fillRect(cell, colours[(day * 2 + period * 3) % 6]);
            p.setPen(QColor(120, 120, 120));
            p.drawRect(cell);
        }
    }
    // The origin moves before the turn, so the pencil rotates about its own corner at (40, 120).
    // The shapes below then use its own axis: rubber from -18 to 0, body to 150, point to 176.
    p.translate(40, 120);
    p.rotate(-28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 193, 37));
    p.drawRect(0, 0, 150, 16);
    p.setBrush(QColor(240, 128, 128));
    p.drawRect(-18, 0, 18, 16);
    p.setBrush(QColor(245, 222, 179));
    p.drawPolygon(QPolygon({QPoint(150, 0), QPoint(176, 8), QPoint(150, 16)}));
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(168, 5), QPoint(176, 8), QPoint(168, 11)}));
    return picture;
}

} // namespace

TFormAcercade::TFormAcercade(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormAcercade");
    setWindowTitle("Acerca de Zentawin P-16");
    auto label = [this](const char* name, const char* text, int points, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        // Zero points keeps the default size of the dialog's font.
        if (points > 0)
            f.setPointSize(points);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    LGenerador = label("LGenerador", "Generador de horarios", 12, false);
    OvcLabel1 = label("OvcLabel1", "ZENTAWIN Pelmora 16", 16, true);
    OvcLabel3 = label("OvcLabel3", "Versi\u00f3n: 16.00", 0, false);
    OvcLabelNombre = label("OvcLabelNombre", "nombre del centro", 0, true);
    OvcLabelIdZentaControl = label("OvcLabelIdZentaControl", "ZentaControl: ", 0, false);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(HiddenPicture());
    Image1->hide();
    BOK = new QPushButton("OK", this);
    BOK->setObjectName("BOK");
    BOK->setDefault(true);
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    for (QLabel* l : {OvcLabel1, LGenerador, OvcLabel3, OvcLabelNombre, OvcLabelIdZentaControl})
        layout->addWidget(l);
    layout->addWidget(Image1);
    layout->addSpacing(8);
    layout->addWidget(BOK, 0, Qt::AlignHCenter);
    setMinimumWidth(340);
    MarkDesignedCaptions(*this, {OvcLabelNombre, OvcLabelIdZentaControl});
}

void TFormAcercade::FormCreate(const std::string& centreName, const std::string& centreId)
{
    OvcLabelNombre->setText(QString::fromStdString(Cp1252ToUtf8(centreName)));
    OvcLabelIdZentaControl->setText(QString::fromStdString("ZentaControl: " + Cp1252ToUtf8(centreId)));
    // Without an identifier the line would name nothing: it is left out.
    OvcLabelIdZentaControl->setHidden(centreId.empty());
}

void TFormAcercade::FormKeyPress(char key)
{
    if (keyCount_ >= kMaxTypedKeys)
        return;
    ++keyCount_;
    typed_ += key;
    // The whole buffer has to equal the word, so a different key typed first keeps it from
    // matching.
    if (typed_ == kHiddenWord) {
        Image1->show();
        typed_.clear();
        adjustSize();
    }
}

void TFormAcercade::keyPressEvent(QKeyEvent* event)
{
    const std::string key = Utf8ToCp1252(event->text().toStdString());
    // The cast matters for accented letters: 0xE1 is negative as a signed char and would fail the
    // comparison. Enter and Escape give codes below the space, so they go on to QDialog, which
    // presses the default button or closes.
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= ' ') {
        FormKeyPress(key[0]);
        return;
    }
    QDialog::keyPressEvent(event);
}

std::string ReadCentreId(const std::string& iniPath)
{
    return IniFile(iniPath).ReadString("ZentaControl", "IdCentroZC", "");
}

std::string ReadCentreName(const std::string& iniPath)
{
    return IniFile(iniPath).ReadString("Centro", "Nombre", "");
}

} // namespace zw
