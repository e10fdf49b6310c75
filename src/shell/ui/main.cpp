// TWP-VK6: the PC loader of the VK62.

#include "designsheet/DefinitionFile.h"
#include "model/DisplayLanguage.h"
#include "shell/ui/Application.h"
#include "shell/ui/Unitmenu.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("TWP-VK6");
    QApplication::setWindowIcon(vk6::ApplicationIcon());
    vk6::DecideDisplayLanguage(); // first: every window chooses its captions by it

    vk6::TApplication program;
    if (!program.definitionsLoaded()) {
        QMessageBox::critical(nullptr, vk6::kDefinitionFileErrorCaption,
                              vk6::kDefinitionFileErrorText);
        return 1;
    }
    program.menu()->show();
    return QApplication::exec();
}
