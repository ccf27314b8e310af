// The comments tab of a solution frame: the solution's private comment and
// each timetable's note are shown, edited, stored and saved with the data
// file.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstring>
#include <string>

#include "model/data_file.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "solution/report_tables.h"
#include "solution_ui/frame_edit_fixture.h"

namespace zw {
namespace {

using test::FrameEditTest;

struct CommentsTest : FrameEditTest {
    std::string Note(const ResourceTable& t, int32_t i)
    {
        GetResourceNote(M(), t, i);
        return std::string(TextOf(M().NoteBuffer));
    }
    std::string Abbrev(int32_t teacher) { return std::string(TextOf(M().Teachers[static_cast<size_t>(teacher)].ABREV)); }
};

TEST(CommentTexts, LineBreaksAndLimits)
{
    EXPECT_EQ(MemoFromStored("uno\r\ndos\rtres\ncuatro"), "uno\ndos\ntres\ncuatro");
    EXPECT_EQ(StoredFromMemo("uno\ndos", 100), "uno\r\ndos");
    // At the limit and one past it; a line break is never split.
    EXPECT_EQ(StoredFromMemo("abcd", 4), "abcd");
    EXPECT_EQ(StoredFromMemo("abcde", 4), "abcd");
    EXPECT_EQ(StoredFromMemo("abc\nd", 4), "abc");
    EXPECT_EQ(StoredFromMemo("ab\nd", 4), "ab\r\n");
}

TEST_F(CommentsTest, TheTabShowsStoresAndSavesTheCommentAndTheNotes)
{
    Model& m = M();
    const int32_t teacher = frame->ResourceIndex;
    const std::string comment = "Revisar los martes\r\nAntes del claustro";
    std::memcpy(m.SolutionComment.data(), comment.data(), comment.size());
    std::strcpy(m.NoteBuffer.data(), "Guardia de recreo");
    SetResourceNote(m, m.Teachers, teacher);

    // Shown: the comment, the note of the teacher on show and its
    // abbreviation.
    frame->PageControl->setCurrentWidget(frame->TabComent);
    EXPECT_EQ(frame->MemoComent->toPlainText(), "Revisar los martes\nAntes del claustro");
    EXPECT_EQ(frame->MemoComentIndiv->toPlainText(), "Guardia de recreo");
    EXPECT_EQ(frame->EdAplicar->text().toStdString(), Abbrev(teacher));
    EXPECT_TRUE(frame->LComentHor->isVisibleTo(frame));

    // Typed: stored at once, line breaks as the file keeps them.
    m.SolutionModified = 0;
    frame->MemoComent->moveCursor(QTextCursor::End);
    frame->MemoComent->setFocus();
    QTest::keyClick(frame->MemoComent, Qt::Key_Return);
    frame->MemoComent->insertPlainText(QString::fromUtf8("Sesión del jueves"));
    EXPECT_EQ(std::string(TextOf(m.SolutionComment)),
              comment + "\r\n" + Utf8ToCp1252("Sesión del jueves"));
    EXPECT_EQ(m.SolutionModified, 1);
    frame->MemoComentIndiv->selectAll();
    QTest::keyClicks(frame->MemoComentIndiv, "Tutor de 1A");
    EXPECT_EQ(Note(m.Teachers, teacher), "Tutor de 1A");

    // "Aplicar a:" with a pattern gives the note to every teacher it
    // matches once the field is left.
    frame->EdAplicar->setText("*");
    emit frame->EdAplicar->editingFinished();
    frame->PageControl->setCurrentWidget(frame->TabProfe);
    for (int32_t t : {0, m.Teachers.Count - 1}) {
        if (Abbrev(t) != "*") {
            EXPECT_EQ(Note(m.Teachers, t), "Tutor de 1A") << t;
        }
    }

    // Saved and read back.
    const std::string path = dir.File("Comentado.DAT");
    ASSERT_EQ(SaveDataFile(m, path), 1);
    m.SolutionComment.fill(0);
    ASSERT_EQ(Leer(m, path), 1);
    EXPECT_EQ(std::string(TextOf(m.SolutionComment)), comment + "\r\n" + Utf8ToCp1252("Sesión del jueves"));
    EXPECT_EQ(Note(m.Teachers, teacher), "Tutor de 1A");
}

TEST_F(CommentsTest, WhatCannotBeStoredCannotBeTyped)
{
    frame->PageControl->setCurrentWidget(frame->TabComent);
    frame->MemoComent->setPlainText(QString(kSolutionCommentLimit - 1, 'a') + "\nbc");
    // The line break does not fit whole: it goes, and what follows it.
    EXPECT_EQ(frame->MemoComent->toPlainText().size(), static_cast<int>(kSolutionCommentLimit - 1));
    EXPECT_EQ(std::string(TextOf(M().SolutionComment)).size(), kSolutionCommentLimit - 1);
    frame->MemoComentIndiv->setPlainText(QString(kResourceNoteLimit + 5, 'n'));
    EXPECT_EQ(frame->MemoComentIndiv->toPlainText().size(), static_cast<int>(kResourceNoteLimit));
    EXPECT_EQ(Note(M().Teachers, frame->ResourceIndex), std::string(kResourceNoteLimit, 'n'));
}

} // namespace
} // namespace zw
