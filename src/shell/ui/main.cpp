// TWP-VK6: the PC loader of the VK62.

#include "designsheet/DefinitionFile.h"
#include "model/DisplayLanguage.h"
#include "shell/ui/Application.h"
#include "shell/ui/QtTranslations.h"
#include "shell/ui/Unitmenu.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("TWP-VK6");
    QApplication::setWindowIcon(vk6::ApplicationIcon());
    const vk6::Language language =
        vk6::DecideDisplayLanguage(); // first: every window chooses its captions by it
    // Qt's own buttons and dialogs speak the same language.
    const std::unique_ptr<QTranslator> qtTexts = vk6::QtTranslations(language);
    if (qtTexts)
        QApplication::installTranslator(qtTexts.get());
    else if (language == vk6::Language::Japanese)
        qWarning("Qt's Japanese translations (qtbase_ja) are not installed: its buttons and "
                 "dialogs show English texts");

    vk6::TApplication program;
    if (!program.definitionsLoaded()) {
        QMessageBox::critical(nullptr, vk6::kDefinitionFileErrorCaption,
                              QString::fromStdString(vk6::DefinitionFileErrorText(
                                  program.definitionFailures(), language)));
        return 1;
    }
    program.menu()->show();
    // A project file to open: twpvk6 FILE.VK6, also how a file manager starts the program.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        program.openFromCommandLine(arguments.at(1));
    return QApplication::exec();
}
