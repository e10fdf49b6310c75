// TWP-VK6: the PC loader of the VK62.

#include "app/Application.h"
#include "app/QtTranslations.h"
#include "app/SingleInstance.h"
#include "app/Unitmenu.h"
#include "designsheet/DefinitionFile.h"
#include "model/DisplayLanguage.h"
#include "uikit/StartupLog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv)
{
    vk6::StartupLog::step("start");
    QApplication app(argc, argv);
    QApplication::setApplicationName("TWP-VK6");
    QApplication::setWindowIcon(vk6::ApplicationIcon());
    vk6::StartupLog::watchFirstExposure();
    vk6::StartupLog::step("qapplication");

    // twpvk6 [--new-instance] [FILE.VK6]: a project file to open, also how a file manager starts
    // the program.
    QCommandLineParser options;
    const QCommandLineOption newInstance(QStringLiteral("new-instance"));
    options.addOption(newInstance);
    if (!options.parse(QApplication::arguments())) {
        std::fprintf(stderr, "twpvk6: %s\n", qPrintable(options.errorText()));
        return 2;
    }
    const QString file = options.positionalArguments().value(0);
    // One program per user and display: a later start hands its file to the running one and
    // ends, unless it is asked to run on its own.
    const bool single = !options.isSet(newInstance);
    vk6::SingleInstance instance(vk6::SingleInstance::DefaultName());
    if (single && instance.handOver(file))
        return 0;
    vk6::StartupLog::step("single-instance-hand-over");

    const vk6::Language language =
        vk6::DecideDisplayLanguage(); // first: every window chooses its captions by it
    // Qt's own buttons, dialogs and date forms follow it too, before any window is made.
    if (!vk6::FollowDisplayLanguage(language))
        qWarning("Qt's Japanese translations (qtbase_ja) are not installed: its buttons and "
                 "dialogs show English texts");
    vk6::StartupLog::step("language");

    vk6::TApplication program;
    vk6::StartupLog::step("application");
    if (!program.definitionsLoaded()) {
        QMessageBox::critical(nullptr, vk6::kDefinitionFileErrorCaption,
                              QString::fromStdString(vk6::DefinitionFileErrorText(
                                  program.definitionFailures(), language)));
        return 1;
    }
    if (single) {
        // Another start may have come up meanwhile; then it takes the file. Should the name be
        // unusable, this program runs on its own.
        if (!instance.listen() && instance.handOver(file))
            return 0;
        QObject::connect(&instance, &vk6::SingleInstance::requested, &program,
                         &vk6::TApplication::comeForward);
    }
    vk6::StartupLog::step("single-instance-listen");
    program.menu()->show();
    vk6::StartupLog::step("shown");
    if (!file.isEmpty())
        program.openFromCommandLine(file);
    return QApplication::exec();
}
