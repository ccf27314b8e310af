// The working tables after the dialogs that make them again over the data
// set in memory: they hold what the data set holds, the pick lists of the
// departments and the cell-text lines included.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include "dataentry/ui/form_modif_estruct.h"
#include "dataentry/ui/form_para_gen.h"
#include "dataentry/ui/marco_datos.h"
#include "platform/dbf/dbf_cursor.h"
#include "program_fixture.h"
#include "shell/message_boxes.h"
#include "tables/data_module.h"

namespace zw::test {
namespace {

// The tables whose rows come from the data set.
constexpr const char* kDataSetTables[] = {"NomAsg", "Asig",     "Prof",   "Grup",  "Aula",
                                          "Conex",  "Asigprof", "Textocel", "Depart", "AsigDepart"};

// Every live row of each table, its fields joined, sorted.
using TableRows = std::map<std::string, std::vector<std::string>>;

TableRows ReadTables(DataMod& dm)
{
    TableRows rows;
    for (const char* name : kDataSetTables) {
        dbf::Cursor c(dm.Engine(), dm.Database.name, std::string(name) + ".dbf");
        EXPECT_TRUE(c.Open()) << name;
        std::vector<std::string>& out = rows[name];
        for (bool more = c.First(); more && c.Active(); more = c.Next()) {
            std::string row;
            for (int f = 0; f < c.FieldCount(); ++f)
                row += c.FieldAt(f).AsString() + "|";
            out.push_back(row);
        }
        std::sort(out.begin(), out.end());
    }
    return rows;
}

struct WorkingTablesTest : ProgramTest {
    void SetUp() override { Start(); }
    Model& M() { return program->model; }
};

TEST_F(WorkingTablesTest, GeneralParametersKeepEveryTableOfTheDataSet)
{
    OpenExampleSchool();
    const TableRows read = ReadTables(program->dm);
    ASSERT_GT(read.at("Depart").size(), 1u);

    // OK with nothing changed.
    GeneralParameters([](TFormParaGen& f) { f.BOK->click(); });
    ASSERT_NE(main->MarcoDatos.data(), nullptr);
    EXPECT_EQ(ReadTables(program->dm), read);

    // A day added through the structure button: the same tables over the
    // new week (the grids of the records change, not their rows' number).
    zw::testing::MessageBoxes boxes;
    GeneralParameters([](TFormParaGen& f) {
        f.RunStructureDialog = [](QDialog& d) {
            auto& s = static_cast<TFormModifEstructHorario&>(d);
            s.CBDia->setCurrentIndex(s.CBDia->count() - 1);
            QTest::mouseClick(s.BInsertarDia, Qt::LeftButton);
            return d.result();
        };
        f.BEstructHor->click();
    });
    ASSERT_EQ(M().Days, 6);
    const TableRows grown = ReadTables(program->dm);
    for (const char* name : {"NomAsg", "Textocel", "Depart", "AsigDepart", "Conex"})
        EXPECT_EQ(grown.at(name), read.at(name)) << name;
    for (const char* name : {"Asig", "Prof", "Grup", "Aula", "Asigprof"})
        EXPECT_EQ(grown.at(name).size(), read.at(name).size()) << name;
}

} // namespace
} // namespace zw::test
