// Entry of the TCP/IP tuner kestrune.
#include "framework/widgets/Application.h"
#include "framework/widgets/GuiSeams.h"
#include "platform/NetLinks.h"
#include "tuner/Unit1.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kestrune"_s);
    QGuiApplication::setApplicationDisplayName(u"Kestrune 1.0"_s);
    GuiSeams::install();

    NetLinks::LinuxLinkTable links;
    TunerSystem system;
    system.links = &links;
    TForm1 form(system);
    form.show();
    form.FormCreate();
    return app.exec();
}
