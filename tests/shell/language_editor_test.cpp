/*
 * Drives the language code without a window: listing a folder's language files, checking one,
 * editing its lines, and carrying the printed words and day names between a file, the settings and
 * the model. An editor is used in a fixed order: SetFile, ShowSection to fill the rows, edits by
 * row index, then Save. Written results are checked against the bytes on disk or through a second
 * Language opened on the same path, so text held only in memory cannot pass for text saved. Names
 * and texts outside ASCII are expected as Windows-1252 bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf_test_util.h"
#include "shell/language.h"
#include "shell/language_editor.h"
#include "shell/settings.h"

namespace zw {
namespace {

namespace fs = std::filesystem;
using dbf::testing::ReadAll;
using dbf::testing::TempDir;
using dbf::testing::WriteAll;

// The extension counts in any case, and the order of the list ignores case: plain byte order would
// put Castellano before the row of small a's. "Català" goes in as the UTF-8 bytes C3 A0 and comes
// out as the single byte E0.
TEST(LanguageList, KeepsTheCaseOfNamesAndSkipsWhatCannotBeALanguage)
{
    TempDir dir;
    for (const char* name : {"Castellano.IDI", "english.idi", "Catal\xC3\xA0.Idi", "notes.txt", "IDI", "Valenci\xE0.IDI"})
        WriteAll(dir.File(name), "[Otros]\n");
    // The limit of 40 applies to the name without its extension, so this file name is 44
    // characters long and still listed.
    WriteAll(dir.File(std::string(40, 'a') + ".IDI"), "[Otros]\n");   // fits exactly
    WriteAll(dir.File(std::string(41, 'b') + ".IDI"), "[Otros]\n");   // one past
    fs::create_directory(dir.File("Carpeta.IDI"));
    // "Valencià" spelt in Windows-1252 bytes is no UTF-8 file name this
    // system could write back under the same name.
    EXPECT_EQ(ListLanguages(dir.path()),
              (std::vector<std::string>{std::string(40, 'a'), "Castellano", "Catal\xE0", "english"}));
}

TEST(LanguageList, ChecksAFileBeforeItBecomesTheLanguage)
{
    TempDir dir;
    // Binario.IDI needs its length spelt out: "[Otros]\n" is 8 bytes, and the NUL after it would
    // end a plain C string there, so the 3 control bytes would never reach the file.
    struct Case {
        const char* name;
        std::string bytes;
        LanguageFileState state;
    } cases[] = {
        {"Bueno.IDI", "[Menu]\r\nMArchivo=&Archivo\r\n", LanguageFileState::Usable},
        {"Vacio.IDI", "", LanguageFileState::Damaged},
        {"Texto.IDI", "solo una linea sin secciones\n", LanguageFileState::Damaged},
        {"Binario.IDI", std::string("[Otros]\n\0\x01\x02", 11), LanguageFileState::Damaged},
    };
    for (const Case& c : cases) {
        WriteAll(dir.File(c.name), c.bytes);
        EXPECT_EQ(CheckLanguageFile(dir.File(c.name)), c.state) << c.name;
    }
    EXPECT_EQ(CheckLanguageFile(dir.File("bueno.idi")), LanguageFileState::Usable);   // any case
    EXPECT_EQ(CheckLanguageFile(dir.File("Falta.IDI")), LanguageFileState::Missing);
    EXPECT_EQ(CheckLanguageFile(""), LanguageFileState::Missing);
    fs::create_directory(dir.File("Carpeta.IDI"));
    // A folder under a language file's name exists, so it is told apart from a missing file.
    EXPECT_EQ(CheckLanguageFile(dir.File("Carpeta.IDI")), LanguageFileState::Unreadable);
}

// A language file with the details a rewrite would lose: blanks around the
// equal sign, a quoted value, a comment, CRLF endings, a key written twice.
const std::string kLanguage = "; textos de la interfaz\r\n"
                              "[Menu]\r\n"
                              "MArchivo = &Archivo\r\n"
                              "MEditar='&Editar'\r\n"
                              "MAyuda=A&yuda\r\n"
                              "MAyuda=repetida\r\n"
                              "\r\n"
                              "[Otros]\r\n"
                              "SLunes=Lunes\r\n";

TEST(LanguageEditorRows, ShowsASectionEachKeyOnceAndSavesOnlyTheEditedLine)
{
    TempDir dir;
    const std::string path = dir.File("Castellano.IDI");
    WriteAll(path, kLanguage);
    LanguageEditor editor;
    editor.SetFile(path);
    EXPECT_EQ(editor.Sections(), (std::vector<std::string>{"Menu", "Otros"}));
    // The section is asked for in small letters although the file has "[Menu]". Its four lines
    // give three rows, because the second MAyuda is passed over and the first one's text is shown.
    editor.ShowSection("menu");
    ASSERT_EQ(editor.Rows().size(), 3u);
    EXPECT_EQ(editor.Rows()[0].key, "MArchivo");
    EXPECT_EQ(editor.Rows()[0].text, "&Archivo");
    EXPECT_EQ(editor.Rows()[1].text, "&Editar");
    EXPECT_EQ(editor.Rows()[2].text, "A&yuda");

    // Nothing changed: nothing written.
    EXPECT_EQ(editor.Save(), LanguageEditor::SaveResult::Nothing);
    EXPECT_EQ(ReadAll(path), kLanguage);

    // The text holds a backslash and an n as two characters, not a line break, so the entry still
    // takes one line in the file.
    ASSERT_TRUE(editor.SetText(2, "Ayuda\\ntotal"));
    // Rows 0 to 2 exist, so index 3 is refused.
    EXPECT_FALSE(editor.SetText(3, "fuera"));
    EXPECT_EQ(editor.Save(), LanguageEditor::SaveResult::Saved);
    std::string expected = kLanguage;
    // "MAyuda=A&yuda" is 13 characters, and find stops at the first MAyuda. The repeated key, the
    // quotes, the blanks and the CRLF endings must come through byte for byte.
    expected.replace(expected.find("MAyuda=A&yuda"), 13, "MAyuda=Ayuda\\ntotal");
    EXPECT_EQ(ReadAll(path), expected);
    // Saved rows are not written again.
    EXPECT_EQ(editor.Save(), LanguageEditor::SaveResult::Nothing);

    // An unknown section clears the rows of the one shown before, which leaves Save nothing to
    // write.
    editor.ShowSection("NoExiste");
    EXPECT_TRUE(editor.Rows().empty());
    EXPECT_EQ(editor.Save(), LanguageEditor::SaveResult::Nothing);
}

TEST(LanguageEditorRows, RecoverLineTakesThePristineTextAndTheFileChangesOnlyOnSave)
{
    TempDir dir;
    const std::string path = dir.File("Castellano.IDI");
    WriteAll(path, "[Menu]\nMArchivo=Fichero\nMNuevo=Nuevo\n");
    WriteAll(dir.File("castellano.ini"), "[Menu]\nMArchivo=&Archivo\n");
    // The pristine copy is looked up by language name with the extension .ini, and the path comes
    // back in the spelling found on disk, here with a small c.
    const std::string pristine = PristineLanguagePath(dir.path(), "Castellano");
    EXPECT_EQ(pristine, dir.File("castellano.ini"));

    LanguageEditor editor;
    editor.SetFile(path);
    editor.ShowSection("Menu");
    ASSERT_EQ(editor.Rows().size(), 2u);
    EXPECT_TRUE(editor.RecoverLine(0, pristine));
    EXPECT_EQ(editor.Rows()[0].text, "&Archivo");
    EXPECT_EQ(ReadAll(path), "[Menu]\nMArchivo=Fichero\nMNuevo=Nuevo\n");
    // A key the pristine copy lacks, or no copy at all, empties the text.
    EXPECT_TRUE(editor.RecoverLine(1, pristine));
    EXPECT_EQ(editor.Rows()[1].text, "");
    // The false return is for a row that does not exist; a key without pristine text still counts
    // as recovered.
    EXPECT_FALSE(editor.RecoverLine(2, pristine));
    // One Save writes both recovered rows. The emptied one keeps its key as "MNuevo=" instead of
    // losing its line.
    EXPECT_EQ(editor.Save(), LanguageEditor::SaveResult::Saved);
    EXPECT_EQ(ReadAll(path), "[Menu]\nMArchivo=&Archivo\nMNuevo=\n");
}

TEST(LanguageEditorRows, AFailedSaveLeavesTheDiskAsItWasAndKeepsTheEdits)
{
    TempDir dir;
    const std::string path = dir.File("Castellano.IDI");
    WriteAll(path, "[Menu]\nMArchivo=&Archivo\n");
    LanguageEditor editor;
    editor.SetFile(path);
    editor.ShowSection("Menu");
    editor.SetText(0, "Fichero");
    // The file is replaced by a folder: it can be neither read nor replaced.
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(editor.Save(), LanguageEditor::SaveResult::Failed);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(editor.Rows()[0].text, "Fichero");
    // A row keeps the edited text beside the text last known to be in the file. A failed save must
    // leave the two different, since that is what makes the retry below write the line.
    EXPECT_EQ(editor.Rows()[0].stored, "&Archivo");
    fs::remove(path);
    WriteAll(path, "[Menu]\nMArchivo=&Archivo\n");
    EXPECT_EQ(editor.Save(), LanguageEditor::SaveResult::Saved);
    EXPECT_EQ(ReadAll(path), "[Menu]\nMArchivo=Fichero\n");
}

TEST(PrintedTextsLogic, LoadsCutsAppliesAndWritesTheWordsAndDays)
{
    TempDir dir;
    const std::string path = dir.File("English.IDI");
    // SGrupo is given 21 letters to go one past the limit of 20, and SProfe is left out to bring
    // in its default.
    WriteAll(path, "[Otros]\nSHorario=Timetable\nSLunes=Monday\nSGrupo=" + std::string(21, 'g') + "\n");
    Language language;
    language.Open(path);
    PrintedTexts texts = LoadPrintedTexts(language);
    EXPECT_EQ(texts.words[0], "Timetable");
    EXPECT_EQ(texts.words[1], "Profesor");   // missing key: the default
    EXPECT_EQ(texts.words[2], std::string(20, 'g'));
    EXPECT_EQ(texts.days[0], "Monday");
    EXPECT_EQ(texts.days[6], "Domingo");

    Settings s;
    Model m;
    texts.words[1] = std::string(20, 't');       // exactly at the limit
    texts.words[3] = std::string(25, 'r');       // past it
    // The 25 letters of words[3] arrive in RoomWord as 20, while the 20 of TeacherWord pass whole.
    ApplyPrintedTexts(texts, s, m);
    EXPECT_STREQ(s.TeacherWord, std::string(20, 't').c_str());
    EXPECT_STREQ(s.RoomWord, std::string(20, 'r').c_str());
    EXPECT_STREQ(m.DayNames[0], "Monday");

    // Defaults are written too: SDomingo was not in the file, yet it reads back as "Domingo"
    // afterwards.
    ASSERT_TRUE(WritePrintedTexts(language, texts));
    Language reread;
    reread.Open(path);
    EXPECT_EQ(reread.Translate("SAula", ""), std::string(20, 'r'));
    EXPECT_EQ(reread.Translate("SProfe", ""), std::string(20, 't'));
    EXPECT_EQ(reread.Translate("SDomingo", ""), "Domingo");

    // A Language that was never opened has no file to write to, which is reported by the return
    // value.
    Language closed;
    EXPECT_FALSE(WritePrintedTexts(closed, texts));
}

// The language file the program ships: listed, usable, and read back with
// the blanks and line breaks its texts carry.
TEST(ShippedLanguage, IsListedAndReadsBackTheTextsTheCodeGives)
{
    const std::string start = ZW_SOURCE_DIR "/data/start";
    EXPECT_EQ(ListLanguages(start), (std::vector<std::string>{"Castellano"}));
    const std::string path = LanguageFilePath(start, DefaultLanguageName);
    ASSERT_EQ(CheckLanguageFile(path), LanguageFileState::Usable);
    Language language;
    language.Open(path);
    // The "?" default would show up if a key were missing, so a match proves the text came from
    // the file.
    EXPECT_EQ(language.Translate("STrabajando", "?"), " - Trabajando . . .");   // leading blank kept
    EXPECT_EQ(language.Translate("SMemoriaInsuf", "?"), "MEMORIA INSUFICIENTE ");
    EXPECT_EQ(language.Translate("SAtencion", "?"), "Atenci\xF3n");
    EXPECT_EQ(language.Translate("SNoPuedoMover", "?"), "*\\n* NO PUEDO MOVER *\\n* ");
    EXPECT_EQ(language.TranslateSection("Datos", "LDeparProf", "?"), "Departamento:");
    PrintedTexts texts = LoadPrintedTexts(language);
    EXPECT_EQ(texts.days[2], "Miercoles");
}

TEST(ScreenFontSize, ReadsTheLeadingNumberOfTheSizeBox)
{
    // Zero means that the text gives no usable size. Leading blanks are skipped and reading stops
    // at the first non-digit, so "12abc" gives 12; 400 is the largest size taken, and a number too
    // long for an int gives 0 as well.
    const std::pair<const char*, int> cases[] = {
        {"12abc", 12}, {"  14", 14}, {"9", 9}, {"abc", 0}, {"", 0}, {"0", 0},
        {"-3", 0},     {"400", 400}, {"401", 0}, {"99999999999999", 0},
    };
    for (auto [text, size] : cases)
        EXPECT_EQ(ParseFontSizeText(text), size) << text;
}

} // namespace
} // namespace zw
