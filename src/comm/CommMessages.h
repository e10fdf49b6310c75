#pragma once

#include "model/Language.h"

#include <string>

// The texts of the communication progress and their composition.

namespace vk6::commtext {

inline constexpr BiText kNormalEnd{"通信正常終了", "Normal termination of communication"};
// A write whose read-back found a block other than what was written.
inline constexpr BiText kVerifyMismatch{"書込み後の照合で相違がありました",
                                        "Verification after writing found a difference"};
// A write whose every block was read back equal before the instrument left its write status.
inline constexpr BiText kNormalEndVerified{"通信正常終了（照合済み）",
                                           "Normal termination of communication (verified)"};
inline constexpr BiText kCommunicationError{
    "通信異常です。ケーブル、接続計器を確認の後\n\r再度、読出し・書込みの操作を行ってください。",
    "COMMUNICATION ERROR. Check connections.\nRepeat read and write operation."};
inline constexpr BiText kNotVk62{
    "接続されている計器はＶＫ６２ではありません。\n接続中の計器を確認してください。",
    "The connected instrument is not a VK62.\nCheck."};
inline constexpr BiText kLoaderVersion{
    "現在使用中のパソコンローダのＶｅｒは、\n接続中のＶＫ６２をサポートしていません。",
    "This PC loader version does not support connected VK62."};
inline constexpr BiText kCancelled{"通信をキャンセルしました", "Comm. are canceled. "};
inline constexpr BiText kPortNotOpened{"通信ポートを開けません", "Can not open communication port"};
// A write with a backup: the backup read failed, so the write did not start.
inline constexpr BiText kBackupFailed{
    "バックアップの読み出しに失敗したため書込みを行いませんでした（計器の設定は変更されていません"
    "）",
    "The backup could not be read, so nothing was written (the instrument's configuration is "
    "unchanged)"};
// A write with a backup: the backup was read but could not be saved, so the write did not start.
inline constexpr BiText kBackupNotSaved{
    "バックアップは読み出しましたが保存できなかったため書込みを行いませんでした（計器の設定は変更"
    "されていません）",
    "The backup was read but could not be saved, so nothing was written (the instrument's "
    "configuration is unchanged)"};
inline constexpr BiText kBackupSaved{
    "書込み前の計器の設定を保存しました：",
    "The instrument's configuration before the write is saved in "};
// Another user of this program (the trend monitor, a transfer) holds the port: nothing was sent.
inline constexpr BiText kPortBusy{"通信ポートは他の通信で使用中です",
                                  "The communication port is in use by another communication"};
inline constexpr BiText kMismatch{"ミスマッチ", "MISS MATCH"};
inline constexpr BiText kMatch{"正常", "NORMAL"};
inline constexpr BiText kTimeout{"タイムアウト", "TIMEOUT"};
inline constexpr BiText kConnecting{"通信環境の初期化中\nしばらくお待ちください",
                                    "Initializing communications environment\nWait for a minute"};
inline constexpr BiText kReadConfirmation{
    "コンフィギュレーションデータを読出します。\n読出しを行いますか？",
    "Configuration data is read.\nRead configuration data?"};
// Before a comparison: the instrument is read, the configuration on the PC stays as it is.
inline constexpr BiText kCompareConfirmation{
    "機器のコンフィギュレーションデータを読出し、データシートと比較します。\n"
    "データシートは変更しません。比較を行いますか？",
    "The instrument's configuration is read and compared with the data sheet.\n"
    "The data sheet is not changed. Compare?"};
inline constexpr BiText kWriteConfirmation{"設定形番：%s  管理番号：%s \n書込みを行いますか？",
                                           "Model No. : %s Ctrl No. : %s\nDo you want to enter?"};
inline constexpr BiText kProgress{"通信中データ：", "Comm. data :"};
// Put before the confirmation when the instrument is still in its write status.
inline constexpr BiText kInWriteStatusBeforeWrite{
    "計器は書込み状態です。前回の書込みが完了していない可能性があります。\n",
    "The instrument is in write status: an earlier write may not have been completed.\n"};
inline constexpr BiText kInWriteStatusBeforeRead{
    "計器は書込み状態です。読み出すデータは途中まで書き込まれたものである可能性があります。\n",
    "The instrument is in write status: the configuration read may be partly written.\n"};

// The text the progress dialog shows after an identification result (comm/Identification.h),
// and whether the transfer may start: the time-out, port, model and loader-version failures stop
// it; otherwise the read, the write or the compare confirmation.
enum class Purpose { Read, Write, Compare };
struct Identification {
    std::string text;
    bool mayStart;
};
Identification IdentificationText(int result, Purpose purpose, Language lang);

// The running text of a verify step: this, then the caption of the block read back (as kProgress
// for a write step).
inline constexpr BiText kVerifyProgress{"照合中データ：", "Verifying :"};

} // namespace vk6::commtext
