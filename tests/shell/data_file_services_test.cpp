#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/data_file.h"
#include "model/data_file_builder.h"
#include "model/host.h"
#include "model/model.h"
#include "platform/dbf_test_util.h"
#include "shell/app_state.h"
#include "shell/data_file_services.h"
#include "shell/settings.h"
#include "tables/data_module.h"
#include "tables/rebuild.h"

namespace zw {
namespace {

using dbf::testing::TempDir;

struct RecordingHost : Host {
    std::vector<std::string> messages;
    int ShowMessage(std::string_view text, std::string_view, MessageButtons, MessageIcon) override
    {
        messages.emplace_back(text);
        return IDOK;
    }
};

struct RecordingWindow : DataFileWindow {
    int captions = 0, recentChanges = 0;
    int autoReorganize = -1;
    std::vector<int> meter;
    void UpdateCaption() override { ++captions; }
    void RecentFilesChanged() override { ++recentChanges; }
    void ShowAutoReorganize(bool on) override { autoReorganize = on ? 1 : 0; }
    void SetMeter(int percent) override { meter.push_back(percent); }
};

// One program state over a start folder: model, settings, main-window
// state and the services between them.
struct Program {
    explicit Program(DataMod& dm) : services(*m, *s, app, dm, &window)
    {
        EXPECT_EQ(AllocateModel(*m), 1);
        m->host = &host;
        m->dataFile = &services;
        SharedSettingsDefaults(*m, *s);
        app.StartFolder = dm.StartFolder + "/";
    }
    std::unique_ptr<Model> m = std::make_unique<Model>();
    std::unique_ptr<Settings> s = std::make_unique<Settings>();
    AppState app;
    RecordingHost host;
    RecordingWindow window;
    ShellDataFileServices services;
};

std::vector<std::string> Column(DataMod& dm, const dbf::Cursor& table, const char* field)
{
    dbf::Cursor c(dm.Engine(), table.DatabaseName(), table.TableName(), field);
    EXPECT_TRUE(c.Open());
    std::vector<std::string> values;
    for (c.First(); !c.Eof(); c.Next()) {
        std::string v = c.FieldByName(field).AsString();
        while (!v.empty() && v.back() == ' ')
            v.pop_back();
        values.push_back(v);
    }
    return values;
}

TEST(ShellDataFileServices, SavedFileReadBackFillsThePickListsAndTheMainWindowState)
{
    TempDir dir;
    DataMod dm(dir.path());
    ASSERT_TRUE(RebuildWorkTables(dm));
    const std::string path = dir.File("Centro.dat");

    // The small school saved by the writer, with its settings file.
    {
        Program a(dm);
        a.m->dataFile = &DataFileServices::Null();
        ASSERT_EQ(ReadDataFileBytes(*a.m, test::SmallSchool().Bytes(), path), 1);
        a.m->dataFile = &a.services;
        // A copy saved while no data file is current has no settings file.
        ASSERT_EQ(SaveDataFile(*a.m, dir.File("RESPALDO.DAT")), 1);
        EXPECT_TRUE(a.host.messages.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.File("RESPALDO.CFG")));
        EXPECT_FALSE(std::filesystem::exists(dir.File(".CFG")));
        a.services.SetCurrentDataFile(path);
        a.s->AutoReorganize = 0;
        ASSERT_EQ(SaveDataFile(*a.m, path), 1);
        EXPECT_TRUE(a.host.messages.empty());
        EXPECT_TRUE(std::filesystem::exists(dir.File("Centro.CFG")));
        EXPECT_EQ(a.app.RecentFiles[4], path);
        EXPECT_EQ(a.s->DataFolder, dir.path() + "/");
        EXPECT_EQ(a.window.recentChanges, 2);
        EXPECT_EQ(RecentFilesNewestFirst(a.app), std::vector<std::string>{path});
        // Saving writes no pick list.
        EXPECT_TRUE(Column(dm, dm.TablaDepart, "DEP").empty());
    }

    Program b(dm);
    b.app.RecentFiles[4] = "/otro/Viejo.dat";
    b.app.CurrentDataFile = path;   // callers name the file first: its settings are read
    ASSERT_EQ(Leer(*b.m, path), 1);
    EXPECT_TRUE(b.host.messages.empty());
    EXPECT_EQ(b.m->Teachers.Count, 2);
    EXPECT_EQ(b.s->AutoReorganize, 0);
    EXPECT_EQ(b.window.autoReorganize, 0);
    EXPECT_GE(b.window.captions, 1);
    ASSERT_FALSE(b.window.meter.empty());
    EXPECT_EQ(b.window.meter.back(), 0);
    EXPECT_EQ(b.app.CurrentFileName, "Centro");
    EXPECT_EQ(b.s->DataFolder, dir.path() + "/");
    EXPECT_EQ(RecentFilesNewestFirst(b.app), (std::vector<std::string>{path, "/otro/Viejo.dat"}));

    EXPECT_EQ(Column(dm, dm.TablaDepart, "DEP"), (std::vector<std::string>{"Ciencias", "Letras"}));
    EXPECT_EQ(Column(dm, dm.TablaTextosCelda, "TEXTO"),
              (std::vector<std::string>{"Guardia", "Reunion", "de", "departamento"}));
    EXPECT_EQ(b.services.PickLists().LastError(), "");

    // Read again: no value twice.
    ASSERT_EQ(Leer(*b.m, path), 1);
    EXPECT_EQ(Column(dm, dm.TablaDepart, "DEP").size(), 2u);
    EXPECT_EQ(Column(dm, dm.TablaTextosCelda, "TEXTO").size(), 4u);
    dm.CloseAllTables();
}

TEST(RecentFiles, EnteredNewestLastWithTheOldestDroppingOut)
{
    using List = std::array<std::string, RecentFileSlots>;
    struct Case {
        const char* name;
        List before;
        std::string current;
        bool entered;
        List after;
    };
    const List five = {"/d/a.dat", "/d/b.dat", "/d/c.dat", "/d/e.dat", "/d/f.dat", ""};
    const Case cases[] = {
        {"into an empty list", {}, "/d/X.dat", true, {"", "", "", "", "/d/X.dat", ""}},
        {"full list drops slot 0", five, "/d/g.DAT", true,
         {"/d/b.dat", "/d/c.dat", "/d/e.dat", "/d/f.dat", "/d/g.DAT", ""}},
        {"an older entry moves up", five, "/D/B.dat", true,
         {"/d/a.dat", "/d/c.dat", "/d/e.dat", "/d/f.dat", "/D/B.dat", ""}},
        {"already the newest", five, "/D/F.DAT", false, five},
        {"not a data file", five, "/d/g.txt", false, five},
        {"the online store's copies", five, "/home/ana/Nube/g.dat", false, five},
        {"no current file", five, "", false, five},
        {"gaps close up", {"", "/d/a.dat", "", "/d/b.dat", "", ""}, "/d/c.dat", true,
         {"", "", "/d/a.dat", "/d/b.dat", "/d/c.dat", ""}},
    };
    for (const Case& c : cases) {
        AppState app;
        app.RecentFiles = c.before;
        app.CurrentDataFile = c.current;
        EXPECT_EQ(EnterRecentFile(app), c.entered) << c.name;
        EXPECT_EQ(app.RecentFiles, c.after) << c.name;
    }
}

} // namespace
} // namespace zw
