/*
 * Tests the type-setting dialog (TFormOption) and the initialization dialog (TFormUnitDelete) by
 * finding their widgets by object name. The helpers write the two stored type words into a core's
 * configuration image. The tests then build a dialog from CurrentTypeSelection of that image and
 * read which radio buttons are checked. They also drive the modal dialog through WithModal by
 * clicking radios and buttons, then apply the returned selection with setModelCode and compare
 * images. Caption tests construct each dialog after switching the display language and switch back
 * to English at the end.
 */
#include "document/UCore.h"
#include "document/ui/Unitdelete.h"
#include "document/ui/Unitoption.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "model/TypeSetting.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace vk6;

namespace {

// Find returns a catalogue entry for the item, and its storage field becomes the index that setI16
// and i16 take. Item 1 is the output word and item 2 is the communication word, as SetType writes
// them.
std::size_t IdWord(int item)
{
    return static_cast<std::size_t>(Find(15, 1, item)->storage);
}

// Only these two words change and every other parameter stays as it was, which lets the OK test
// build its expected image from the core's own image.
void SetType(ConfigImage& image, int16_t output, int16_t communication)
{
    image.parameters.setI16(IdWord(1), output);
    image.parameters.setI16(IdWord(2), communication);
}

// A core whose configuration holds these Id-01/Id-02 words.
void SetType(TCore& core, int16_t output, int16_t communication)
{
    // The words are edited on a ConfigImage, so the core's image is copied out, changed and put
    // back whole with replaceImage.
    ConfigImage image = core.image();
    SetType(image, output, communication);
    core.replaceImage(image);
}

// findChild returns nullptr when no child has that name, and the callers dereference the result at
// once, so every name passed must exist in the dialog.
QRadioButton* Radio(QWidget* dialog, const QString& name)
{
    return dialog->findChild<QRadioButton*>(name);
}

void Click(QWidget* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(button)->click();
}

// The checked items of the two groups as "output/communication", -1 for none.
QString CheckedItems(QWidget* dialog)
{
    // A group with no checked button reports -1. If two were checked, the higher index would win
    // because the loop keeps overwriting. For example, output1 with communication2 checked gives
    // "1/2".
    int output = -1;
    int communication = -1;
    // The output group has two items and the communication group has three, so indices run 0–1 and
    // 0–2.
    for (int k = 0; k < 2; ++k)
        if (Radio(dialog, QStringLiteral("output%1").arg(k))->isChecked())
            output = k;
    for (int k = 0; k < 3; ++k)
        if (Radio(dialog, QStringLiteral("communication%1").arg(k))->isChecked())
            communication = k;
    return QStringLiteral("%1/%2").arg(output).arg(communication);
}

} // namespace

// A Qt Test class: QTEST_MAIN runs each private slot as a test function, and init runs before each
// one.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Set before every test so that a test which stops between switching to Japanese and switching
    // back does not leave the next test in Japanese.
    void init() { SetDisplayLanguage(Language::English); }

    void typeSettingPreselectsTheStoredVariant()
    {
        struct Case {
            int16_t output;
            int16_t communication;
            const char* checked;
        };
        // Stored values that match no item leave their group unchecked. For example, output 3074
        // gives -1 while communication 575 gives 0, communication 12 gives -1, and 0/-1 checks
        // nothing in either group.
        const Case cases[] = {
            {3076, 575, "0/0"},  {2056, 639, "1/1"}, {3076, 703, "0/2"},
            {3074, 575, "-1/0"}, {2056, 12, "1/-1"}, {0, -1, "-1/-1"},
        };
        for (const Case& c : cases) {
            // A fresh core per case, so no earlier case's words remain in the image.
            TCore core;
            SetType(core, c.output, c.communication);
            TFormOption dialog(CurrentTypeSelection(core.image()));
            QCOMPARE(CheckedItems(&dialog), QString(c.checked));
            // The selection the dialog reports must carry the same indices as the checked buttons,
            // including -1 for an empty group.
            const TypeSelection s = dialog.selection();
            QCOMPARE(QStringLiteral("%1/%2").arg(s.output).arg(s.communication),
                     QString(c.checked));
        }
    }

    void typeSettingOkStoresOnlyWhatWasChosen()
    {
        struct Case {
            int16_t output, communication; // stored before
            const char* clickOutput;       // nullptr: leave the group as it is
            const char* clickCommunication;
            int16_t expectedOutput, expectedCommunication;
        };
        // The mapping matches the preselect test: output index 0/1 is 3076/2056 and communication
        // index 0/1/2 is 575/639/703. For example, clicking output1 and communication1 stores 2056
        // and 639.
        const Case cases[] = {
            // An unknown output value with nothing chosen in its group stays.
            {3074, 575, nullptr, "communication2", 3074, 703},
            {3074, 12, nullptr, nullptr, 3074, 12},
            {3076, 575, "output1", "communication1", 2056, 639},
            {2056, 703, "output0", "communication0", 3076, 575},
            {3076, 575, nullptr, nullptr, 3076, 575},
        };
        for (const Case& c : cases) {
            TCore core;
            SetType(core, c.output, c.communication);
            // The expected image starts from the core's current image and differs only in the two
            // words, so the equality check after setModelCode proves that no other parameter
            // moved.
            ConfigImage expected = core.image();
            SetType(expected, c.expectedOutput, c.expectedCommunication);
            std::optional<TypeSelection> chosen;
            // WithModal runs the first lambda, which blocks inside the dialog, and hands the
            // dialog to the second lambda to operate. Its result is checked true here, and tests
            // that expect no dialog check it false.
            QVERIFY(WithModal(
                [&] { chosen = AskTypeSetting(CurrentTypeSelection(core.image()), nullptr); },
                [&](QWidget* dialog) {
                    if (c.clickOutput)
                        Radio(dialog, c.clickOutput)->click();
                    if (c.clickCommunication)
                        Radio(dialog, c.clickCommunication)->click();
                    Click(dialog, "okButton");
                }));
            QVERIFY(chosen);
            core.setModelCode(*chosen);
            QCOMPARE(core.image().parameters.i16(IdWord(1)), c.expectedOutput);
            QCOMPARE(core.image().parameters.i16(IdWord(2)), c.expectedCommunication);
            QVERIFY(core.image() == expected); // nothing else
            // Even the last case, where the stored words end up unchanged, must leave the core
            // marked modified after setModelCode.
            QVERIFY(core.modified());
        }
    }

    void typeSettingCancelChangesNothing()
    {
        TCore core;
        SetType(core, 3074, 575);
        std::optional<TypeSelection> chosen;
        QVERIFY(
            WithModal([&] { chosen = AskTypeSetting(CurrentTypeSelection(core.image()), nullptr); },
                      [&](QWidget* dialog) {
                          Radio(dialog, "output1")->click();
                          Radio(dialog, "communication2")->click();
                          Click(dialog, "cancelButton");
                      }));
        // Cancel yields an empty optional even after radios were clicked, so the caller has
        // nothing to apply.
        QVERIFY(!chosen);
    }

    void typeSettingCaptions()
    {
        struct Case {
            Language lang;
            QStringList texts; // caption, groups, items, buttons
        };
        const Case cases[] = {
            {Language::English,
             {"Type Setting", "Control output", "5G:Current Output",
              "2G:Position propotional output", "Communication type", "No communication interface",
              "RS-485 communication", "RS-232C communication", "OK", "Cancel"}},
            {Language::Japanese,
             {"形番設定", "制御出力", "5G:電流出力", "2G:位置比例出力", "通信形式", "通信なし",
              "RS-485", "RS-232C", "OK", "キャンセル"}},
        };
        for (const Case& c : cases) {
            SetDisplayLanguage(c.lang);
            // A default selection is enough here because only the texts and the default button are
            // read.
            TFormOption dialog(TypeSelection{});
            const QStringList texts{
                dialog.windowTitle(),
                dialog.findChild<QGroupBox*>("output")->title(),
                Radio(&dialog, "output0")->text(),
                Radio(&dialog, "output1")->text(),
                dialog.findChild<QGroupBox*>("communication")->title(),
                Radio(&dialog, "communication0")->text(),
                Radio(&dialog, "communication1")->text(),
                Radio(&dialog, "communication2")->text(),
                dialog.findChild<QPushButton*>("okButton")->text(),
                dialog.findChild<QPushButton*>("cancelButton")->text(),
            };
            QCOMPARE(texts, c.texts);
            QVERIFY(dialog.findChild<QPushButton*>("okButton")->isDefault());
        }
        // The loop leaves Japanese set, so English is restored for whatever runs next.
        SetDisplayLanguage(Language::English);
    }

    void initializeStartsWithTheFirstItemEveryTime()
    {
        // One dialog object is shown three times, so any state that carried over between showings
        // would appear in the start values.
        TFormUnitDelete dialog;
        dialog.setChoice(2); // a previous state does not carry over
        struct Showing {
            const char* pick;   // the item the user chooses
            const char* button; // and the button
            int result;
            int choice;
        };
        const Showing showings[] = {{"choice3", "okButton", QDialog::Accepted, 3},
                                    {"choice2", "cancelButton", QDialog::Rejected, 2},
                                    {nullptr, "okButton", QDialog::Accepted, 1}};
        for (const Showing& s : showings) {
            // These are filled in the modal callback before any click, so they record the dialog
            // as it opens. Every showing must start with choice1 checked, choice() at 1 and focus
            // on OK.
            int startChoice = 0;
            QString startChecked;
            QString startFocus;
            int result = -1;
            QVERIFY(WithModal([&] { result = dialog.exec(); },
                              [&](QWidget* modal) {
                                  startChoice = dialog.choice();
                                  for (QRadioButton* r : modal->findChildren<QRadioButton*>())
                                      if (r->isChecked())
                                          startChecked += r->objectName();
                                  if (QWidget* focus = modal->focusWidget())
                                      startFocus = focus->objectName();
                                  if (s.pick)
                                      QTest::mouseClick(Radio(modal, s.pick), Qt::LeftButton);
                                  Click(modal, s.button);
                              }));
            QCOMPARE(startChoice, 1);
            QCOMPARE(startChecked, QString("choice1"));
            QCOMPARE(startFocus, QString("okButton"));
            QCOMPARE(result, s.result);
            QCOMPARE(dialog.choice(), s.choice);
        }
    }

    void initializeCaptions()
    {
        struct Case {
            Language lang;
            QStringList texts;
        };
        const Case cases[] = {
            {Language::English,
             {"Initialization", "Select what to initialize.", "&1. Data sheet", "&2. Design sheet",
              "&3. Data and design sheets", "OK", "Cancel"}},
            {Language::Japanese,
             {"初期化", "初期化選択", "&1.データシート", "&2.デザインシート", "&3.両シート", "OK",
              "キャンセル"}},
        };
        for (const Case& c : cases) {
            SetDisplayLanguage(c.lang);
            TFormUnitDelete dialog;
            const QStringList texts{
                dialog.windowTitle(),
                dialog.findChild<QGroupBox*>()->title(),
                Radio(&dialog, "choice1")->text(),
                Radio(&dialog, "choice2")->text(),
                Radio(&dialog, "choice3")->text(),
                dialog.findChild<QPushButton*>("okButton")->text(),
                dialog.findChild<QPushButton*>("cancelButton")->text(),
            };
            QCOMPARE(texts, c.texts);
            QVERIFY(dialog.findChild<QPushButton*>("okButton")->isDefault());
        }
        // The last case set Japanese, so English is restored for the next test.
        SetDisplayLanguage(Language::English);
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
