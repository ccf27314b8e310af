// The curriculum templates: their folders and names, creating one from the
// base tables, opening one through the template database, and the row
// numbering of the editor.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "conditions/templates.h"
#include "platform/file_steps.h"
#include "platform/processes.h"
#include "conditions_fixture.h"
#include "platform/codepage.h"
#include "platform/folder_lock.h"
#include "platform/staging.h"
#include "tables/handlers.h"

namespace zw::test {
namespace {

namespace fs = std::filesystem;

TEST(TemplateNames, OnlyPlainShortNamesMayNameAFolder)
{
    const struct {
        std::string name;
        TemplateNameCheck check;
    } cases[] = {
        {"FP", TemplateNameCheck::Ok},
        {std::string(40, 'a'), TemplateNameCheck::Ok},
        {std::string(41, 'a'), TemplateNameCheck::TooLong},
        {"", TemplateNameCheck::Empty},
        {"..", TemplateNameCheck::NotPlain},
        {".", TemplateNameCheck::NotPlain},
        {"../FP", TemplateNameCheck::NotPlain},
        {"a\\b", TemplateNameCheck::NotPlain},
        {"C:FP", TemplateNameCheck::NotPlain},
        {" FP", TemplateNameCheck::NotPlain},
        {"ESO y Bachillerato", TemplateNameCheck::Ok},
        {".oculta", TemplateNameCheck::Hidden},
        {".zw-plantilla-1", TemplateNameCheck::Hidden},
        {"FP.", TemplateNameCheck::Ok},
        {"a\x7F" "b", TemplateNameCheck::Control},
        {"a\tb", TemplateNameCheck::Control},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTemplateName(c.name), c.check) << c.name;
    EXPECT_EQ(ChooseTemplate({"A", "B"}, "B"), "B");
    EXPECT_EQ(ChooseTemplate({"A", "B"}, "C"), "A");
    EXPECT_EQ(ChooseTemplate({}, "C"), "");
}

TEST_F(TemplatesTest, TheFoldersAreFoundWhateverTheCaseOfTheirNames)
{
    // The templates folder written in capitals, a template in lower case.
    fs::rename(dir.File("plantillas"), dir.File("PLANTILLAS"));
    fs::copy(dir.File("PLANTILLAS/general"), dir.File("PLANTILLAS/fp"));
    EXPECT_EQ(TemplatesFolder(dir.path()), dir.File("PLANTILLAS"));
    EXPECT_EQ(TemplateNames(dir.path()), (std::vector<std::string>{"fp", "general"}));
    EXPECT_EQ(TemplateFolder(dir.path(), "FP"), dir.File("PLANTILLAS/fp"));
    EXPECT_EQ(TemplateFolder(dir.path(), "../PLANTILLAS"), "");
    ASSERT_TRUE(OpenTemplate(*dm, "GENERAL"));
    EXPECT_EQ(dm->DatabasePlanti.folder, dir.File("PLANTILLAS/general"));
    EXPECT_TRUE(dm->TablaNivCurPl.FindKey("ESO1"));
    EXPECT_GT(dm->TablaAsigCurPl.RecordCount(), 0);
}

TEST_F(TemplatesTest, ANewTemplateIsACopyOfTheBaseTables)
{
    ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "FP"));
    EXPECT_EQ(TemplateNames(dir.path()), (std::vector<std::string>{"FP", "general"}));
    for (const char* table : {"NomAsgpl.dbf", "NivCurPl.dbf", "AsigCurPl.DBF"})
        EXPECT_EQ(dbf::testing::ReadAll(dir.File("plantillas/FP/") + table),
                  dbf::testing::ReadAll(dir.File("plantillas/") + table));
    ASSERT_TRUE(OpenTemplate(*dm, "FP"));
    EXPECT_TRUE(dm->TablaNomAsgPl.Active());

    // Again: refused with a message, the template as it was.
    const std::string before = dbf::testing::ReadAll(dir.File("plantillas/FP/NivCurPl.dbf"));
    dbf::Result again = CreateTemplate(dm->Engine(), host, dir.path(), "fp");
    EXPECT_FALSE(again);
    EXPECT_NE(again.message().find("ya existe"), std::string::npos);
    EXPECT_EQ(dbf::testing::ReadAll(dir.File("plantillas/FP/NivCurPl.dbf")), before);

    // A name that would leave the templates folder, or that of a hidden
    // folder (never listed, and taken for what an unfinished creation left),
    // creates nothing.
    for (const char* name : {"../fuera", "..", "a/b", "", ".oculta", ".zw-plantilla-1"}) {
        EXPECT_FALSE(CreateTemplate(dm->Engine(), host, dir.path(), name)) << name;
    }
    EXPECT_NE(Cp1252ToUtf8(CreateTemplate(dm->Engine(), host, dir.path(), ".oculta").message())
                  .find("no puede empezar por un punto"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir.File("fuera")));
    for (const auto& entry : fs::directory_iterator(dir.File("plantillas")))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    EXPECT_EQ(TemplateNames(dir.path()).size(), 2u);
}

// What an unfinished creation leaves: a hidden folder where a template was
// being built, and (from older versions) a template folder with part of its
// tables. Neither is listed; the half-made one is named; the next creation
// removes the hidden one and leaves none of its own.
TEST_F(TemplatesTest, HiddenAndHalfMadeFoldersAreNotListed)
{
    const std::string stale = dir.File("plantillas/" + NewStagingName(".zw-plantilla-"));
    fs::create_directory(stale);
    dbf::testing::WriteAll(stale + "/NomAsgpl.dbf", "x");
    // Hidden folders of the user's, named like a staging folder (one with
    // the form of the mark, one character of its check code changed): kept.
    const std::string users = dir.File("plantillas/.zw-plantilla-123");
    std::string lookAlike = NewStagingName(".zw-plantilla-");
    EXPECT_TRUE(IsStagingName(lookAlike, ".zw-plantilla-"));
    lookAlike.back() = lookAlike.back() == '0' ? '1' : '0';
    EXPECT_FALSE(IsStagingName(lookAlike, ".zw-plantilla-"));
    lookAlike = dir.File("plantillas/" + lookAlike);
    for (const std::string& folder : {users, lookAlike}) {
        fs::create_directory(folder);
        dbf::testing::WriteAll(folder + "/NomAsgpl.dbf", "mía");
    }
    fs::create_directory(dir.File("plantillas/Mitad"));
    fs::copy_file(dir.File("plantillas/NomAsgpl.dbf"), dir.File("plantillas/Mitad/NomAsgpl.dbf"));
    fs::copy_file(dir.File("plantillas/AsigCurPl.DBF"), dir.File("plantillas/Mitad/AsigCurPl.DBF"));
    const std::string half = dbf::testing::ReadAll(dir.File("plantillas/NivCurPl.dbf"));
    dbf::testing::WriteAll(dir.File("plantillas/Mitad/NivCurPl.dbf"), half.substr(0, half.size() / 2));

    std::vector<std::string> unreadable;
    EXPECT_EQ(TemplateNames(dir.path(), &unreadable), (std::vector<std::string>{"general"}));
    EXPECT_EQ(unreadable, (std::vector<std::string>{"Mitad"}));
    EXPECT_NE(UnreadableTemplatesText(host, unreadable).find("Mitad"), std::string::npos);
    // With its last table whole it is a template again.
    fs::copy_file(dir.File("plantillas/NivCurPl.dbf"), dir.File("plantillas/Mitad/NivCurPl.dbf"),
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(TemplateNames(dir.path(), &unreadable), (std::vector<std::string>{"Mitad", "general"}));
    EXPECT_TRUE(unreadable.empty());

    ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "FP"));
    EXPECT_FALSE(fs::exists(stale));
    for (const std::string& folder : {users, lookAlike})
        EXPECT_EQ(dbf::testing::ReadAll(folder + "/NomAsgpl.dbf"), "mía") << folder;
    for (const auto& entry : fs::directory_iterator(dir.File("plantillas")))
        EXPECT_TRUE(entry.path() == users || entry.path() == lookAlike
                    || !entry.path().filename().string().starts_with("."))
            << entry.path();
    EXPECT_EQ(TemplateNames(dir.path()), (std::vector<std::string>{"FP", "Mitad", "general"}));
}

// A template is filled in a staging folder that only its maker may write
// (whoever may read the templates folder may read it), whatever the bits
// of the templates folder, and has the bits of the templates folder (less
// the sticky one) once in place.
TEST_F(TemplatesTest, OnlyItsMakerMayWriteInATemplateBeingFilled)
{
    const std::string base = dir.File("plantillas");
    const struct {
        unsigned folder, filled, placed;
    } cases[] = {{0755u, 0755u, 0755u}, {02775u, 02755u, 02775u}, {0777u, 0755u, 0777u}, {01777u, 0755u, 0777u},
                 {03775u, 02755u, 02775u}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(::chmod(base.c_str(), c.folder), 0);
        const std::string name = "T" + std::to_string(n++);
        std::vector<unsigned> filled;
        {
            zw::testing::ScopedFileSteps hook([&](std::string_view step) {
                if (step.starts_with("copy "))
                    for (const auto& e : fs::directory_iterator(base))
                        if (IsStagingName(e.path().filename().string(), ".zw-plantilla-")) {
                            struct stat st {};
                            if (::stat(e.path().c_str(), &st) == 0)
                                filled.push_back(st.st_mode & 07777);
                        }
                return 0;
            });
            ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), name));
        }
        ASSERT_FALSE(filled.empty());
        for (const unsigned mode : filled)
            EXPECT_EQ(mode, c.filled);
        struct stat st {};
        ASSERT_EQ(::stat((base + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.placed);
    }
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
}

// A hidden folder an unfinished creation left, holding a file the program
// did not write: it stays with it, the next creation names it (and the
// file), no later one does, and once the file is gone it is cleared.
TEST_F(TemplatesTest, AFolderLeftForAFileNotOfTheProgramsIsNamedOnce)
{
    const std::string stale = dir.File("plantillas/" + NewStagingName(".zw-plantilla-"));
    fs::create_directory(stale);
    dbf::testing::WriteAll(stale + "/NomAsgpl.dbf", "a medio copiar");
    dbf::testing::WriteAll(stale + "/notas.txt", "mías");
    std::vector<std::string> left;
    ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Primera", &left));
    ASSERT_EQ(left.size(), 1u);
    const std::string text = Cp1252ToUtf8(LeftTemplateStagingText(host, left));
    EXPECT_NE(text.find("La carpeta " + stale + " (notas.txt), en la que el programa preparaba una plantilla"),
              std::string::npos)
        << text;
    EXPECT_EQ(dbf::testing::ReadAll(stale + "/notas.txt"), "mías");
    EXPECT_FALSE(fs::exists(stale + "/NomAsgpl.dbf"));

    ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Segunda", &left));
    EXPECT_EQ(left.size(), 1u) << "named again";
    fs::remove(stale + "/notas.txt");
    ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Tercera", &left));
    EXPECT_EQ(left.size(), 1u);
    EXPECT_FALSE(fs::exists(stale));
}

// Creations in several processes sharing the start folder: a staging
// folder another creation is filling (it holds its lock) is left alone,
// and every creation ends with a template that opens and is listed.
TEST_F(TemplatesTest, CreationsInSeveralProcessesAtOnceAllSucceed)
{
    const std::string busy = dir.File("plantillas/" + NewStagingName(".zw-plantilla-"));
    fs::create_directory(busy);
    dbf::testing::WriteAll(busy + "/NomAsgpl.dbf", "a medio copiar");
    FolderLock held;
    ASSERT_EQ(held.Lock(busy, false), FolderLock::State::Held);
    ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Primera"));
    EXPECT_EQ(dbf::testing::ReadAll(busy + "/NomAsgpl.dbf"), "a medio copiar");
    held.Unlock();

    constexpr int kProcesses = 4, kCreations = 15;
    zw::testing::RunInProcesses(
        kProcesses,
        [&](int p) {
            int failures = 0;
            for (int i = 0; i < kCreations; ++i)
                failures += CreateTemplate(dm->Engine(), host, dir.path(),
                                           "P" + std::to_string(p) + "-" + std::to_string(i))
                                ? 0
                                : 1;
            return failures;
        },
        "creations");
    std::vector<std::string> unreadable;
    EXPECT_EQ(TemplateNames(dir.path(), &unreadable).size(), 2u + kProcesses * kCreations);
    EXPECT_TRUE(unreadable.empty());
}

// The files of the templates folder (the base tables, the templates' own
// folders), each with its bytes, for the tests that check a creation
// changed nothing.
std::map<std::string, std::string> TemplateFiles(const std::string& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        out[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? dbf::testing::ReadAll(e.path().string()) : "";
    return out;
}

// Each step of a creation made to fail in turn (making its staging folder,
// each table copied, the rename into place, each removal): the creation
// fails with a message, the templates folder holds what it held, and the
// next creation succeeds.
TEST_F(TemplatesTest, ACreationWhoseStepFailsLeavesTheTemplatesAsTheyWere)
{
    const std::string base = dir.File("plantillas");
    for (const bool baseTables : {true, false}) {
        SCOPED_TRACE(baseTables ? "copied from the base tables" : "new empty tables");
        if (!baseTables)
            for (const char* table : {"NomAsgpl.dbf", "NivCurPl.dbf", "AsigCurPl.DBF"})
                fs::remove(base + "/" + table);
        const std::vector<std::string> steps =
            zw::testing::StepsOf([&] { EXPECT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Prueba")); });
        ASSERT_GE(steps.size(), 3u);
        fs::remove_all(base + "/Prueba");
        const auto before = TemplateFiles(base);
        for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
            bool ok = true;
            const std::string step = zw::testing::FailingStep(
                k, [&] { ok = static_cast<bool>(CreateTemplate(dm->Engine(), host, dir.path(), "FP")); });
            SCOPED_TRACE(step);
            EXPECT_FALSE(ok);
            EXPECT_EQ(TemplateFiles(base), before);
        }
        ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "FP"));
        EXPECT_EQ(TemplateNames(dir.path()), (std::vector<std::string>{"FP", "general"}));
        fs::remove_all(base + "/FP");
    }
}

// A creation stopped before any of its steps (as by a kill, while a table
// was being copied): no template, or (stopped after the rename) the whole
// one; the next creation clears what it left, and no staging folder stays.
TEST_F(TemplatesTest, ACreationStoppedBeforeAnyStepIsClearedByTheNext)
{
    const std::string base = dir.File("plantillas");
    const std::vector<std::string> steps =
        zw::testing::StepsOf([&] { EXPECT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Prueba")); });
    fs::remove_all(base + "/Prueba");
    const auto before = TemplateFiles(base);
    for (int k = 0; k <= static_cast<int>(steps.size()); ++k) {
        SCOPED_TRACE(k < static_cast<int>(steps.size()) ? steps[static_cast<size_t>(k)] : "the end");
        const bool stopped = zw::testing::StoppedBeforeStep(
            k, [&] { (void)CreateTemplate(dm->Engine(), host, dir.path(), "FP"); }, [&] {
                for (const auto& e : fs::directory_iterator(base))
                    if (e.path().filename().string().starts_with(".zw-plantilla-"))
                        dbf::testing::WriteAll(e.path().string() + "/NomAsgpl.dbf.tmpAb12Cd", "a medio copiar");
            });
        EXPECT_EQ(stopped, k < static_cast<int>(steps.size()));
        std::vector<std::string> unreadable;
        const std::vector<std::string> listed =
            stopped ? std::vector<std::string>{"general"} : std::vector<std::string>{"FP", "general"};
        EXPECT_EQ(TemplateNames(dir.path(), &unreadable), listed);
        EXPECT_TRUE(unreadable.empty());
        ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Otra"));
        fs::remove_all(base + "/Otra");
        fs::remove_all(base + "/FP");
        EXPECT_EQ(TemplateFiles(base), before);
    }
}

TEST_F(TemplatesTest, WithoutBaseTablesANewTemplateStartsEmpty)
{
    for (const char* table : {"NomAsgpl.dbf", "NivCurPl.dbf", "AsigCurPl.DBF"})
        fs::remove(dir.File("plantillas/") + table);
    ASSERT_TRUE(CreateTemplate(dm->Engine(), host, dir.path(), "Nueva"));
    ASSERT_TRUE(OpenTemplate(*dm, "Nueva"));
    EXPECT_TRUE(dm->TablaNomAsgPl.IsEmpty());
    EXPECT_TRUE(dm->TablaAsigCurPl.FieldByName("SESIONES"));
}

TEST_F(TemplatesTest, ATemplateWhoseTablesAreMissingIsNotOpened)
{
    fs::create_directory(dir.File("plantillas/rota"));
    EXPECT_FALSE(OpenTemplate(*dm, "rota"));
    EXPECT_FALSE(dm->TablaNomAsgPl.Active());
    EXPECT_FALSE(OpenTemplate(*dm, "ninguna"));
}

TEST_F(TemplatesTest, RowsAreNumberedInTheOrderShownAndInsertedRowsSortBesideTheCurrentOne)
{
    DataFrameServices frame;
    WorkingTableHandlers handlers(m, *dm, frame);
    ASSERT_TRUE(OpenTemplate(*dm, "general"));
    dbf::Cursor& names = dm->TablaNomAsgPl;

    // Sorted by name: N follows the names.
    ASSERT_TRUE(names.SetIndex("NOMBRE"));
    ASSERT_TRUE(RenumberTemplateRows(*dm, names));
    EXPECT_EQ(names.IndexName(), "N");
    std::vector<std::string> byN;
    for (uint32_t rec : RowSnapshot(names)) {
        names.GotoRecNo(rec);
        byN.push_back(FieldText(names, "NOMBRE"));
    }
    EXPECT_TRUE(std::is_sorted(byN.begin(), byN.end()));
    ASSERT_TRUE(names.First());
    EXPECT_EQ(FieldInteger(names, "N"), 1);

    // A new row takes the N of the row it was inserted at, and its colours.
    names.First();
    names.Next();
    names.Next(); // row 3
    dm->TemplateRowN = FieldInteger(names, "N");
    ASSERT_TRUE(names.Insert());
    EXPECT_EQ(FieldInteger(names, "N"), 3);
    EXPECT_EQ(FieldText(names, "COLORFONDO"), std::to_string(PaletteColour(m, 3)));
    EXPECT_EQ(FieldInteger(names, "ESTILOFOND"), 4);
    ASSERT_TRUE(names.FieldByName("ABREV").SetAsString("NUE"));
    ASSERT_TRUE(names.Post());
    ASSERT_TRUE(RenumberTemplateRows(*dm, names));
    std::vector<int32_t> numbers;
    for (uint32_t rec : RowSnapshot(names)) {
        names.GotoRecNo(rec);
        numbers.push_back(FieldInteger(names, "N"));
    }
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int32_t>(i + 1));

    // The course subjects show one course, numbered 1..n within it.
    ASSERT_TRUE(ShowCourseSubjects(*dm, "BACH2"));
    dbf::Cursor& subjects = dm->TablaAsigCurPl;
    EXPECT_GT(subjects.RecordCount(), 5);
    int32_t n = 0;
    for (uint32_t rec : RowSnapshot(subjects)) {
        subjects.GotoRecNo(rec);
        EXPECT_EQ(FieldText(subjects, "NIVCUR"), "BACH2");
        EXPECT_EQ(FieldInteger(subjects, "N"), ++n);
    }
    // A quote in a course value is compared, not parsed.
    ASSERT_TRUE(ShowCourseSubjects(*dm, "x' OR '1'='1"));
    EXPECT_EQ(subjects.RecordCount(), 0);
}

TEST(TemplateSortKey, NamesTheTableAndTheFieldWithoutRegardToCase)
{
    dbf::Engine e;
    dbf::Cursor t(e, "ZentasPl", "NomAsgpl.dbf");
    EXPECT_EQ(TemplateSortKey(t, "NOMBRE"), "NomAsgplNOMBRE");
    EXPECT_TRUE(SameSortKey("NOMASGPLnombre", "NomAsgplNOMBRE"));
    EXPECT_FALSE(SameSortKey("", ""));
}

} // namespace
} // namespace zw::test
