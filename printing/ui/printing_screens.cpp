#include "printing/ui/printing_screens.h"

#include "printing/ui/form_selec_clip.h"

namespace zw {

QDialog* MakeFormSelecClipScreen(QWidget* parent)
{
    return new TFormSelecClip(ViewTeacher, {"Lengua castellana y Literatura", "Matem\xE1ticas"}, parent);
}

} // namespace zw
