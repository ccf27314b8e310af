/*
 * Checks the converter wizard from its lists of items and the reading of converter settings up to
 * whole runs over a fake process and a recording host. Wizard and converter talk through one
 * number in the ini file: the wizard writes 0 before a wait, the converter writes its answer, and
 * Tick or ProcessEnded reads it. In these tests the fixture writes that answer in the converter's
 * place, so a test fixes the exact order of start, answer and end. The outcome is left in Tag, the
 * item's index when the import goes on and -1 when it was cancelled or never finished.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/converters.h"
#include "exchange_fixture.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace zw::testing {
namespace {

namespace fs = std::filesystem;

using State = ConverterWizard::State;
constexpr auto Import = ConverterDirection::Import;
constexpr auto Export = ConverterDirection::Export;

TEST(ConverterListTest, ItemsAndWhatTheSecondPageDoes)
{
    EXPECT_EQ(WizardItems(Import).size(), 24u);
    EXPECT_EQ(WizardItems(Export).size(), 25u);
    EXPECT_EQ(WizardItems(Import)[kImportIES], "IES 2000");
    EXPECT_EQ(WizardItems(Export)[kExportIES], "IES 2000");
    EXPECT_EQ(WizardItems(Export)[13], "Educa");

    // Import 19 and export 20 lie inside their lists and still do nothing; -1, import 24 and
    // export 25 lie just outside. Index 24 is valid for the export only, whose list is one longer.
    const struct {
        ConverterDirection d;
        int index;
        WizardAction action;
        std::string_view program;
    } cases[] = {
        {Import, 0, WizardAction::Close, ""},           {Import, 1, WizardAction::Close, ""},
        {Import, 2, WizardAction::Close, ""},           {Import, 3, WizardAction::Close, ""},
        {Import, 20, WizardAction::Close, ""},          {Import, 4, WizardAction::Convert, "TransZentasDelphos"},
        {Import, 6, WizardAction::Convert, "ZentaIES"}, {Import, 23, WizardAction::Convert, "TransZentasSIGAD"},
        {Import, 19, WizardAction::None, ""},           {Import, 24, WizardAction::None, ""},
        {Import, -1, WizardAction::None, ""},           {Export, 0, WizardAction::Finished, ""},
        {Export, 2, WizardAction::Finished, ""},        {Export, 15, WizardAction::Finished, ""},
        {Export, 21, WizardAction::Finished, ""},       {Export, 5, WizardAction::Convert, "ZentaIES"},
        {Export, 13, WizardAction::Convert, "TransZentasEduca"}, {Export, 24, WizardAction::Convert, "TransZentasSIGAD"},
        {Export, 20, WizardAction::None, ""},           {Export, -1, WizardAction::None, ""},
        {Export, 25, WizardAction::None, ""},
    };
    for (const auto& c : cases) {
        // The trace starts with 1 for an import and 0 for an export.
        SCOPED_TRACE(std::to_string(c.d == Import) + " " + std::to_string(c.index));
        EXPECT_EQ(ActionOf(c.d, c.index), c.action);
        // SystemAt's result is dereferenced for converting items only; the program column is left
        // empty for the others.
        if (c.action == WizardAction::Convert) {
            EXPECT_EQ(SystemAt(c.d, c.index)->program, c.program);
        }
    }
}

TEST(ConverterListTest, CommandLinesAndSettings)
{
    using Words = std::vector<std::string>;
    // Runs of blanks and tabs separate words and give no empty ones.
    EXPECT_EQ(SplitCommandLine("  /opt/a  b\tc "), (Words{"/opt/a", "b", "c"}));
    // Quotes keep blanks together, an empty pair is an argument of its own, and a quote may open
    // in the middle of a word: z"w" gives zw.
    EXPECT_EQ(SplitCommandLine("\"/opt/mis conversores/a\" \"x y\" \"\" z\"w\""),
              (Words{"/opt/mis conversores/a", "x y", "", "zw"}));
    // Inside quotes a doubled quote stands for one literal quote.
    EXPECT_EQ(SplitCommandLine("a \"dijo \"\"hola\"\"\""), (Words{"a", "dijo \"hola\""}));
    // No shell reads the line, so its special characters stay plain text in the arguments.
    EXPECT_EQ(SplitCommandLine("a; rm -rf ~ | b"), (Words{"a;", "rm", "-rf", "~", "|", "b"}));
    // An empty line succeeds with no words, whereas the unclosed quote in the next check gives no
    // result at all.
    EXPECT_EQ(SplitCommandLine(""), Words{});
    EXPECT_FALSE(SplitCommandLine("/opt/a \"abierto"));

    TempDir dir;
    const std::string ini = dir.File("Zentawin.ini");
    // The four settings are an absolute path with an argument, a bare name, a quote left open and
    // nothing but blanks.
    ASSERT_TRUE(AtomicWriteFile(ini, "[Conversores]\nTransZentasSaga=/opt/saga --rapido\nTransZentasSauce=sauce\n"
                                     "TransZentasSice=\"/opt/sice\nTransZentasDAE=   \n"));
    const ConverterSetting saga = ReadConverterSetting(ini, "TransZentasSaga");
    EXPECT_EQ(saga.state, ConverterSetting::State::Ready);
    EXPECT_EQ(saga.program, "/opt/saga");
    EXPECT_EQ(saga.arguments, Words{"--rapido"});
    // A bare name would be looked up in folders of others.
    EXPECT_EQ(ReadConverterSetting(ini, "TransZentasSauce").state, ConverterSetting::State::Invalid);
    EXPECT_EQ(ReadConverterSetting(ini, "TransZentasSice").state, ConverterSetting::State::Invalid);
    // A blank value, a missing key and a missing file all count as not installed; Invalid is kept
    // for a value that is there but cannot be used.
    EXPECT_EQ(ReadConverterSetting(ini, "TransZentasDAE").state, ConverterSetting::State::NotInstalled);
    EXPECT_EQ(ReadConverterSetting(ini, "TransZentasRacima").state, ConverterSetting::State::NotInstalled);
    EXPECT_EQ(ReadConverterSetting(dir.File("ninguno.ini"), "TransZentasSaga").state,
              ConverterSetting::State::NotInstalled);
}

// ---- The wizard over a fake process ---------------------------------------------------

class FakeProcess : public ConverterProcess {
public:
    // The command is recorded before the failure is decided, so started counts attempts, including
    // those that failed.
    bool Start(const ConverterCommand& command, std::string& why) override
    {
        started.push_back(command);
        if (!startError.empty()) {
            why = startError;
            return false;
        }
        running = true;
        return true;
    }
    // Counts calls even when nothing is running.
    void Stop() override
    {
        ++stops;
        running = false;
    }
    std::vector<ConverterCommand> started;
    std::string startError;
    bool running = false;
    int stops = 0;
};

class ConverterWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Exchange());
        // The file starts with an old answer, 3, so that the reset to 0 can be seen. Delphos has
        // arguments of its own, ZentaIES has none and Saga is a bare name, which the wizard must
        // refuse.
        ASSERT_TRUE(AtomicWriteFile(Ini(), "[Path]\nPath=/datos\n[Transformadores]\nTransformado=3\n[Conversores]\n"
                                           "TransZentasDelphos=/opt/conv/delphos --centro 7\n"
                                           "ZentaIES=/opt/zentaies/ZentaIES\nTransZentasSaga=saga\n"));
    }
    std::string Ini() const { return dir.File("Zentawin.ini"); }
    std::string Exchange() const { return dir.File("ZTEMP"); }
    // Replaces the wizard of an earlier call, so references from before are dead after it.
    // Messages, recorded commands and stops live in the fixture and keep adding up, which is why
    // tests compare against earlier counts or use growing indices.
    ConverterWizard& Make(ConverterDirection d)
    {
        wizard = std::make_unique<ConverterWizard>(d, host, process, dir.path(), Ini(), Exchange());
        wizard->SetWindowHandle("0x2a");
        wizard->ShowStep();
        return *wizard;
    }
    // Loads the file afresh before changing the one value, so the wizard's other settings survive
    // the save.
    void Handshake(int value)
    {
        IniFile ini(Ini());
        ini.WriteInteger("Transformadores", "Transformado", value);
        ASSERT_TRUE(ini.Save());
    }
    // The names mix upper and lower case on purpose: the wizard must find both files whatever
    // their case, also where the file system tells them apart.
    void Matib()
    {
        ASSERT_TRUE(AtomicWriteFile(Exchange() + "/MatIB.dbf", "tabla"));
        ASSERT_TRUE(AtomicWriteFile(Exchange() + "/matib.MDX", "indice"));
    }
    // True while either file is left, so expecting false requires both to be gone.
    bool MatibThere() const
    {
        return !FileInFolder(Exchange(), "MATIB.DBF").empty() || !FileInFolder(Exchange(), "MATIB.MDX").empty();
    }

    TempDir dir;
    RecordingHost host;
    FakeProcess process;
    // Declared last and therefore destroyed first, before the host and the process it was given.
    std::unique_ptr<ConverterWizard> wizard;
};

TEST_F(ConverterWizardTest, FirstPageWritesZeroAndKeepsTheRestOfTheFile)
{
    ConverterWizard& w = Make(Import);
    EXPECT_EQ(w.PageNumber(), 1);
    EXPECT_EQ(w.Choice(), 0);
    EXPECT_EQ(w.Tag(), -1);
    EXPECT_EQ(ReadHandshake(Ini()), 0);
    const IniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("Path", "Path", ""), "/datos");
    EXPECT_EQ(ini.ReadString("Conversores", "ZentaIES", ""), "/opt/zentaies/ZentaIES");
}

// Items that take tables already there close at once with their index; every
// item but the first removes the level-and-course table of an earlier
// converter first.
TEST_F(ConverterWizardTest, ImportItemsThatCloseAtOnce)
{
    for (int item : {0, 1, 2, 3, 20}) {
        SCOPED_TRACE(item);
        // Written again for each item, since the items after the first remove it.
        Matib();
        ConverterWizard& w = Make(Import);
        w.SetChoice(item);
        w.Next();
        EXPECT_EQ(w.CurrentState(), State::Closed);
        EXPECT_EQ(w.Tag(), item);
        EXPECT_EQ(MatibThere(), item == 0);
        EXPECT_EQ(ReadHandshake(Ini()), 0);
    }
    EXPECT_TRUE(process.started.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ConverterWizardTest, ConverterStartedDirectlyAndItsAnswerEndsTheWait)
{
    Matib();
    ConverterWizard& w = Make(Import);
    w.SetChoice(4);   // Delphos
    Handshake(0);
    w.Next();
    EXPECT_FALSE(MatibThere());
    ASSERT_EQ(process.started.size(), 1u);
    const ConverterCommand& c = process.started[0];
    EXPECT_EQ(c.program, "/opt/conv/delphos");
    // The setting's own arguments come first, then the verb, then the window handle. The verb is
    // the converter's side of the exchange: for an import here, the converter has to export.
    EXPECT_EQ(c.arguments, (std::vector<std::string>{"--centro", "7", "exportar", "0x2a"}));
    EXPECT_EQ(c.folder, dir.path());
    EXPECT_EQ(c.environment, (std::vector<std::pair<std::string, std::string>>{{"ZENTAWIN_INI", Ini()},
                                                                              {"ZENTAWIN_ZTEMP", Exchange()}}));
    EXPECT_EQ(w.CurrentState(), State::Waiting);
    EXPECT_EQ(w.PageNumber(), 2);
    // A 0 in the file means no answer yet, so ticks alone do not end the wait.
    for (int i = 0; i < 3; ++i)
        w.Tick();
    EXPECT_EQ(w.CurrentState(), State::Waiting);

    Handshake(1);
    w.Tick();
    EXPECT_EQ(w.CurrentState(), State::Closed);
    EXPECT_EQ(w.Tag(), 4);
    // The converter is stopped once its answer is in, even though it reported success.
    EXPECT_EQ(process.stops, 1);
    EXPECT_TRUE(host.messages.empty());

    // The export gives "importar"; a negative answer is said.
    ConverterWizard& e = Make(Export);
    e.SetChoice(3);
    e.Next();
    ASSERT_EQ(process.started.size(), 2u);
    // Index 2 is the verb, after "--centro" and "7".
    EXPECT_EQ(process.started[1].arguments[2], "importar");
    Handshake(-1);
    process.running = false;
    // No Tick comes between the answer and the end, so ProcessEnded has to read the file itself.
    e.ProcessEnded();
    EXPECT_EQ(e.CurrentState(), State::Closed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("Delphos no ha podido"), std::string::npos);
}

// A converter that cannot start, or that ends without an answer, ends the
// wait with a message and the first page again; a setting that is not an
// absolute path starts nothing.
TEST_F(ConverterWizardTest, FailedStartsAndSilentConvertersEndTheWait)
{
    ConverterWizard& w = Make(Import);
    process.startError = "No such file or directory";
    w.SetChoice(4);
    w.Next();
    EXPECT_EQ(w.CurrentState(), State::Choosing);
    EXPECT_EQ(w.PageNumber(), 1);
    EXPECT_EQ(w.Tag(), -1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("No se ha podido iniciar"), std::string::npos);
    EXPECT_NE(host.messages[0].find("No such file"), std::string::npos);

    process.startError.clear();
    // The same wizard tries again: the failed start kept the choice, so it needs no new SetChoice.
    w.Next();
    ASSERT_EQ(w.CurrentState(), State::Waiting);
    // The file still holds the 0 of the wait, so this end counts as silent.
    w.ProcessEnded();
    EXPECT_EQ(w.CurrentState(), State::Choosing);
    EXPECT_EQ(w.Choice(), 4);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(host.messages[1].find("sin decir"), std::string::npos);

    // An answer written just before the end counts.
    w.Next();
    // ProcessEnded must look at the file before it judges the converter silent; otherwise this
    // finished import would be reported as failed. 2 is accepted just as 1 was earlier.
    Handshake(2);
    w.ProcessEnded();
    EXPECT_EQ(w.CurrentState(), State::Closed);
    EXPECT_EQ(w.Tag(), 4);
    EXPECT_EQ(host.messages.size(), 2u);

    ConverterWizard& s = Make(Import);
    s.SetChoice(7);   // Saga: "saga" is no absolute path
    // Taken after the earlier starts, as the process is shared by the wizards of the test.
    const size_t starts = process.started.size();
    s.Next();
    EXPECT_EQ(process.started.size(), starts);
    EXPECT_EQ(s.PageNumber(), 1);
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_NE(host.messages[2].find("ruta completa"), std::string::npos);
}

TEST_F(ConverterWizardTest, CloseAndPreviousDuringTheWait)
{
    // Cerrar ends the wait and the converter: the import is cancelled.
    ConverterWizard& w = Make(Import);
    w.SetChoice(4);
    w.Next();
    ASSERT_EQ(w.CurrentState(), State::Waiting);
    w.Close();
    EXPECT_EQ(w.CurrentState(), State::Closed);
    EXPECT_EQ(w.Tag(), -1);
    EXPECT_EQ(process.stops, 1);
    EXPECT_FALSE(process.running);

    // "IES 2000" is closed by hand when it is done: the import goes on.
    ConverterWizard& ies = Make(Import);
    ies.SetChoice(kImportIES);
    ies.Next();
    // This program runs in its own folder, unlike Delphos, which was started in the program's data
    // folder passed to the wizard.
    EXPECT_EQ(process.started.back().folder, "/opt/zentaies");
    ies.Close();
    EXPECT_EQ(ies.Tag(), kImportIES);
    // Its end without an answer ends the wait the same way.
    ConverterWizard& ended = Make(Import);
    ended.SetChoice(kImportIES);
    ended.Next();
    ended.ProcessEnded();
    EXPECT_EQ(ended.CurrentState(), State::Closed);
    EXPECT_EQ(ended.Tag(), kImportIES);
    // Back on the first page, Cerrar cancels it too.
    ConverterWizard& back = Make(Import);
    back.SetChoice(kImportIES);
    back.Next();
    back.Previous();
    back.Close();
    // The choice alone is not enough to go on: only closing during the wait hands over the item.
    EXPECT_EQ(back.Tag(), -1);

    // Anterior ends the converter and writes 0 again, so that a value an
    // earlier converter left never ends the next wait.
    ConverterWizard& p = Make(Import);
    p.SetChoice(4);
    p.Next();
    // The wizards before this one have stopped the shared process too, so only the difference
    // counts.
    const int stops = process.stops;
    // An answer that arrives just before going back. Were the 5 left in the file, the Tick after
    // the second Next would take it for the new converter's answer and close.
    Handshake(5);
    p.Previous();
    EXPECT_EQ(process.stops, stops + 1);
    EXPECT_EQ(p.CurrentState(), State::Choosing);
    EXPECT_EQ(ReadHandshake(Ini()), 0);
    p.Next();
    p.Tick();
    EXPECT_EQ(p.CurrentState(), State::Waiting);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ConverterWizardTest, NotInstalledOffersTheImportFolder)
{
    ConverterWizard& w = Make(Import);
    w.SetChoice(8);   // Sauce: no setting
    w.Next();
    EXPECT_EQ(w.CurrentState(), State::NotInstalled);
    EXPECT_TRUE(process.started.empty());
    // The page text is Windows-1252 and the literal here UTF-8, so it is converted before the
    // search.
    EXPECT_NE(Cp1252ToUtf8(w.PageText()).find("Sauce no está instalado"), std::string::npos);
    w.UseImportFolder();
    EXPECT_EQ(w.CurrentState(), State::Closed);
    // The tag is that of the import folder item and not 8, so the import goes on as if that item
    // had been chosen.
    EXPECT_EQ(w.Tag(), kImportFolderItem);

    ConverterWizard& e = Make(Export);
    e.SetChoice(7);
    e.Next();
    EXPECT_EQ(e.CurrentState(), State::NotInstalled);
    EXPECT_NE(Cp1252ToUtf8(e.PageText()).find(Exchange()), std::string::npos);
    e.UseImportFolder();   // the export has no such offer
    EXPECT_EQ(e.CurrentState(), State::NotInstalled);
    e.Previous();
    EXPECT_EQ(e.PageNumber(), 1);
}

TEST_F(ConverterWizardTest, ExportChoices)
{
    ConverterWizard& w = Make(Export);
    // The export starts with nothing chosen, where the import starts on item 0; Next without a
    // choice leaves the page as it is.
    EXPECT_EQ(w.Choice(), -1);
    EXPECT_FALSE(w.CanGoNext());
    w.Next();
    EXPECT_EQ(w.PageNumber(), 1);
    w.SetChoice(kExportAlboran);
    // A choice can be set and still not let the wizard go on.
    EXPECT_FALSE(w.CanGoNext());
    for (int item : {0, 1, 2, 15, 21}) {
        // The first of these calls destroys the wizard behind w, which must not be used from here
        // on.
        ConverterWizard& f = Make(Export);
        f.SetChoice(item);
        f.Next();
        EXPECT_EQ(f.CurrentState(), State::Closed);
    }
    // One message for each of the five items, none from the refused Next above.
    ASSERT_EQ(host.messages.size(), 5u);
    // The message names the folder the tables were written to.
    for (const std::string& message : host.messages)
        EXPECT_EQ(Cp1252ToUtf8(message), "Proceso terminado\nTablas de intercambio escritas en " + Exchange());
    EXPECT_TRUE(process.started.empty());
}

} // namespace
} // namespace zw::testing
