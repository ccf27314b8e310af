#include "exchange/ui/exchange_screens.h"

#include <QLineEdit>

#include "exchange/ui/nube_form.h"
#include "shell/ui/main_form.h"

namespace zw {

QWidget* MakeNubeScreen(TMainForm& main)
{
    auto* d = new TFormNube(main, std::make_unique<CloudStore>(NetworkSettings{}, main.program.app.StartFolder));
    d->setProperty("Tag", 1);
    d->setWindowTitle("Salvar horario en la nube");
    StoreList list;
    list.entries = {{"horario_definitivo", "2016-09-01 09:12:44"},
                    {"horario_provisional", "2016-07-15 18:03:10"},
                    {"prueba_bachillerato", "2016-06-30 11:47:02"}};
    list.fileCount = 4;
    d->ShowList(list);
    return d;
}

} // namespace zw
