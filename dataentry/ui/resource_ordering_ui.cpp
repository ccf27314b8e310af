// The ordering buttons of the teacher, group and room panels ("Ordenar
// por:"): one of each panel down at a time; a click puts the entity's
// tables (and the solution frame's list) on the button's index and reads
// the entity back (dataentry/resource_ordering.h), then gives the panel's
// number edit the focus.

#include <QButtonGroup>
#include <QPushButton>

#include "dataentry/resource_ordering.h"
#include "dataentry/ui/marco_datos.h"
#include "dataentry/ui/record_panel.h"
#include "shell/ui/main_form.h"
#include "tables/copy_common.h"

namespace zw {

namespace {

struct OrderingButtons {
    const char* command;
    ResourceKind kind;
    const char* buttons[4];
};

constexpr OrderingButtons kOrdering[] = {
    {"BOrdenarProfClick", ResourceKind::Teacher, {"BNumProf", "BAbrevProf", "BNombreProf", "BDepartProf"}},
    {"BOrdenarGruposClick", ResourceKind::Group, {"BNumGrup", "BAbrevGrup", "BGrupGrup", nullptr}},
    {"BOrdenarAulasClick", ResourceKind::Room, {"BNumAula", "BNomAula", "BAbrevAula", "BEdifAula"}},
};

// The solution frame's list of teachers (1), groups (2) or rooms (3).
int SolutionListKind(ResourceKind kind)
{
    return kind == ResourceKind::Teacher ? 1 : kind == ResourceKind::Group ? 2 : 3;
}

} // namespace

void ConnectResourceOrdering(TMarcoDatos& f)
{
    for (const OrderingButtons& o : kOrdering) {
        auto* group = new QButtonGroup(&f);
        group->setExclusive(true);
        for (int i = 0; i < 4; ++i) {
            if (!o.buttons[i])
                continue;
            if (auto* b = f.findChild<QPushButton*>(o.buttons[i])) {
                b->setCheckable(true);
                b->setProperty("Tag", i + 1);
                group->addButton(b, i + 1);
                if (i == 0)
                    b->setChecked(true);
            }
        }
        const ResourceKind kind = o.kind;
        f.Buttons().Connect(o.command, [&f, kind](QObject* sender) {
            const int tag = sender ? sender->property("Tag").toInt() : 0;
            TMainForm& main = f.Main();
            dbf::Cursor* solution = main.MarcoSoluc ? main.MarcoSoluc->ResourceList(SolutionListKind(kind)) : nullptr;
            OrderResources(f.Core(), kind, tag, solution);
            // The panel's number edit takes the focus (not on the "*" row).
            dbf::Cursor* entity = f.Core().EntityTable();
            const bool pseudo = entity && entity->Active() && FieldText(*entity, "ABREV") == "*";
            if (kind == ResourceKind::Group)
                f.wwDBEditNumGrup->setFocus();
            else if (entity && !pseudo)
                (kind == ResourceKind::Teacher ? f.wwDBEditNumProf : f.wwDBEditNumAula)->setFocus();
            f.StateChanged();
        });
    }
}

} // namespace zw
