// Entry of the TCP/IP tuner kestrune.
#include "framework/widgets/Application.h"
#include "framework/widgets/EditKeys.h"
#include "framework/widgets/GuiSeams.h"
#include "platform/NetLinks.h"
#include "tuner/forms/Unit1.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // No display name: the platform would append it to every window's caption.
    QCoreApplication::setApplicationName(u"kestrune"_s);
    GuiSeams::install();
    EditKeyFilter editKeys; // an Alt- or Ctrl-modified key never types into an edit

    NetLinks::LinuxLinkTable links;
    TunerSystem system;
    system.links = &links;
    TForm1 form(system);
    form.show();
    form.FormCreate();
    return app.exec();
}
