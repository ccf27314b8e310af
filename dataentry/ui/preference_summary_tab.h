#pragma once

// What the data-entry frame's tab "Resumen de pref." (TabResPref) shows:
// four kind buttons and four name patterns above a read-only grid that
// counts, for every half-slot of the week, the condition grids that leave
// it usable and those that prohibit it (dataentry/preference_summary.h).
// The frame puts it on that tab and calls TabResPrefShow when the tab is
// shown.

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zw {

struct Model;

class PreferenceSummaryTab : public QWidget {
    Q_OBJECT
public:
    explicit PreferenceSummaryTab(Model& m, QWidget* parent = nullptr);

    // The tab is shown: the four patterns become "*" and their lists are
    // filled with the names of the data; the grid keeps what the last
    // click put into it.
    void TabResPrefShow();
    // A kind button: tag 1 subject lines, 2 groups, 3 teachers, 4 rooms.
    void BResPrefClick(int tag);

    QFrame* Draw3D6 = nullptr;
    QLabel* LPreferde = nullptr;
    QButtonGroup* fcButtonGroup6 = nullptr;
    QPushButton *BPrefAsig = nullptr, *BPrefGrup = nullptr, *BPrefProf = nullptr, *BPrefAula = nullptr;
    QLabel *LPrefAsig = nullptr, *LPrefGrup = nullptr, *LPrefProf = nullptr, *LPrefAula = nullptr;
    QComboBox *wwDBLookupComboDlgNomAsg1 = nullptr, *wwDBLookupComboDlgGrupos1 = nullptr,
              *wwDBLookupComboDlgProfes1 = nullptr, *wwDBLookupComboDlgAulas1 = nullptr;
    QTableWidget* SGResPref = nullptr;

private:
    Model& m_;
};

} // namespace zw
