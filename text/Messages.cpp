/*
 * Holds the two-language message table and the delete-priority rule tables, and turns a MessageId
 * or a rule number into text. Every message lookup goes through messageTextIn, which indexes
 * kMessages by the id's integer value and picks the English or Japanese column. The only mutable
 * state is g_currentLanguage, which messageText, ruleCaption and appendPairDescription read.
 * Placeholders are filled in one place, appendSubstituted, which substituteArgs, the argument form
 * of messageText and appendPairDescription all reuse. Rule numbers index kRuleCaptions and
 * kRuleIdNames in parallel, and parseRuleName maps either kind of text back to a number.
 */
#include "text/Messages.h"

#include "base/Ascii.h"

#include <array>
#include <atomic>

namespace vesk {

namespace {

// One row of the table: the same message in both languages, held as views of string literals with
// static storage, so handing either view out needs no copy.
struct MessagePair
{
    std::string_view english;
    // Selected for every language value other than English, as messageTextIn does.
    std::string_view japanese;
};

// Entry kMessageCount is empty in both languages and never returned. Inside the texts, messages
// 22 and 26 break lines with "\n" alone, every other multi-line text with "\r\n".
constexpr std::array<MessagePair, kMessageCount + 1> kMessages = {{
    /* 0 */ {"&Language", "言語(&L)"},
    /* 1 */ {"日本語", "日本語"},
    /* 2 */ {"English", "English"},
    /* 3 */ {"KB", "KB"},
    /* 4 */ {"Vesk settings (*.vsk)|*.vsk", "ｳﾞｪｽｸ設定ﾌｧｲﾙ (*.vsk)|*.vsk"},
    /* 5 */ {"Vesk settings file", "ｳﾞｪｽｸ設定ﾌｧｲﾙ"},
    /* 6 */ {"Cannot run from this location.", "ここでは実行できないの。ごめんね。"},
    /* 7 */ {"The file size range is invalid.", "ﾌｧｲﾙｻｲｽﾞの範囲の指定が変ですぅ"},
    /* 8 */ {"Could not allocate the compare buffer.", "ﾌｧｲﾙ比較用のﾊﾞｯﾌｧが確保できません"},
    /* 9 */
    {"My Computer cannot be used as the source folder.",
     "転送元のﾌｫﾙﾀﾞにﾏｲ ｺﾝﾋﾟｭｰﾀは指定はできませえん"},
    /* 10 */
    {"My Computer cannot be used as the destination folder.",
     "転送先のﾌｫﾙﾀﾞにﾏｲ ｺﾝﾋﾟｭｰﾀは指定はできませえん"},
    /* 11 */ {"My Computer cannot be added.", "ﾏｲ ｺﾝﾋﾟｭｰﾀは追加できませえん"},
    /* 12 */ {"My Computer", "ﾏｲ ｺﾝﾋﾟｭｰﾀ"},
    /* 13 */ {"Settings file not found.", "設定ﾌｧｲﾙが見つかりません"},
    /* 14 */ {"File not found.", "ﾌｧｲﾙがありません"},
    /* 15 */ {"Failed to write the log file.", "ログファイルの書き込みに失敗しました。"},
    /* 16 */ {"Failed to write the file.", "ファイルの書き込みに失敗しました。"},
    /* 17 */ {"Could not create the work folder.", "作業フォルダが作れません"},
    /* 18 */ {"Delete \"%1\"?", "｢%1｣を削除してよいですか？"},
    /* 19 */ {"Deleted \"%1\".", "｢%1｣を削除しました。"},
    /* 20 */ {"Delete all selected files?", "選択されたファイルを一気に削除してよいですか？"},
    /* 21 */ {"Delete empty folders in the destination?", "比較先の空のフォルダを削除しますか？"},
    // 22
    {"Failed to extract \"%2\" from archive \"%1\".\n"
     "Continue?",
     "圧縮ファイル｢%1｣の中の「%2」の解凍にしっぱいしちゃった。\n"
     "作業を続けますか?"},
    /* 23 */
    {"Failed to extract \"%2\" from archive \"%1\".",
     "圧縮ファイル｢%1｣の中の「%2」の解凍に失敗しました。"},
    /* 24 */ {"Failed to read \"%1\".", "｢%1｣の読み取りに失敗しました。"},
    /* 25 */ {"Cannot open archive: %1", "書庫を開けません: %1"},
    // 26
    {"To search inside archives, place a 64-bit 7z.dll in the same folder as VeskWin.exe.\n"
     "You can copy it from a 64-bit 7-Zip install folder.\n"
     "After placing it, check this box again.",
     "圧縮ファイルの中を検索するには、64bit の 7z.dll を VeskWin.exe "
     "と同じフォルダに置いてください。\n"
     "7-Zip（64bit）のインストール先から 7z.dll をコピーできます。\n"
     "置いたあと、もう一度チェックしてください。"},
    /* 27 */ {"\"%2\" in \"%1\"", "『%1』の中の『%2』"},
    /* 28 */ {"\"%1\" and \"%2\" are identical.", "｢%1｣と｢%2｣が同じです。"},
    /* 29 */
    {"Matching files inside \"%1\" are already in the source.",
     "｢%1｣の中の対象のファイルは比較元にあります。"},
    /* 30 */ {"Started (%1)", "処理開始（%1）"},
    /* 31 */ {"[Source folders]", "[比較元フォルダ]"},
    /* 32 */ {"[Destination folders]", "[比較先フォルダ]"},
    /* 33 */ {"Starting search.", "検索開始します。"},
    /* 34 */ {"Found %1 source files.", "比較元%1件検索しました。"},
    /* 35 */ {"Found %1 destination files.", "比較先%1件検索しました。"},
    /* 36 */ {"Stopped", "処理中止"},
    /* 37 */ {"Finished", "処理終了"},
    /* 38 */ {"Elapsed time: %1", "処理時間は%1です"},
    /* 39 */ {"%1 (%2)", "%1（%2）"},
    /* 40 */ {"Newer date", "日付が新しい"},
    /* 41 */ {"Older date", "日付が古い"},
    /* 42 */ {"Longer file name", "ﾌｧｲﾙ名が長い"},
    /* 43 */ {"Shorter file name", "ﾌｧｲﾙ名が短い"},
    /* 44 */ {"Larger file name", "ﾌｧｲﾙ名が大きい"},
    /* 45 */ {"Smaller file name", "ﾌｧｲﾙ名が小さい"},
    /* 46 */ {"Longer absolute path", "絶対パスが長い"},
    /* 47 */ {"Shorter absolute path", "絶対パスが短い"},
    /* 48 */ {"Larger absolute path", "絶対パスが大きい"},
    /* 49 */ {"Smaller absolute path", "絶対パスが小さい"},
    /* 50 */ {"Longer relative path", "相対パスが長い"},
    /* 51 */ {"Shorter relative path", "相対パスが短い"},
    /* 52 */ {"Larger relative path", "相対パスが大きい"},
    /* 53 */ {"Smaller relative path", "相対パスが小さい"},
    /* 54 */ {"Main", "基本"},
    /* 55 */ {"Filters", "ﾌｨﾙﾀ"},
    /* 56 */ {"Archives", "圧縮ﾌｧｲﾙ"},
    /* 57 */ {"Other", "その他"},
    /* 58 */ {"Advanced", "詳細設定"},
    /* 59 */ {"Do not delete", "削除しない"},
    /* 60 */ {"Confirm before delete", "削除前に確認する"},
    /* 61 */ {"Source", "比較元"},
    /* 62 */ {"Destination (delete)", "比較先（削除対象）"},
    /* 63 */ {"Search folder", "検索ﾌｫﾙﾀﾞ"},
    /* 64 */ {"Include subfolders", "ｻﾌﾞﾌｫﾙﾀﾞも検索"},
    /* 65 */ {"Search inside archives", "圧縮ﾌｧｲﾙの中も検索"},
    /* 66 */ {"Use the same options for source and destination", "比較元と比較先で同じ設定を使う"},
    /* 67 */ {"Run automatically", "自動実行"},
    /* 68 */ {"Include", "対象"},
    /* 69 */ {"Exclude", "除外"},
    /* 70 */ {"File mask", "ﾌｧｲﾙﾏｽｸ"},
    /* 71 */ {"~", "～"},
    /* 72 */ {"bytes", "ﾊﾞｲﾄ"},
    /* 73 */ {"Limit by file size", "ﾌｧｲﾙｻｲｽﾞの範囲を指定"},
    /* 74 */ {"Include zero-byte files", "0ﾊﾞｲﾄのﾌｧｲﾙも対象にする"},
    /* 75 */
    {"Compare even if sizes differ (prefix match; disabled for archive contents)",
     "ｻｲｽﾞが違っても比較する（先頭一致、圧縮ﾌｧｲﾙの中は対象外）"},
    /* 76 */ {"Compare only matching file names", "ﾌｧｲﾙ名が同じものだけ比較"},
    /* 77 */ {"Compare only matching relative paths", "相対ﾊﾟｽが同じものだけ比較"},
    /* 78 */ {"Delete priority", "削除の優先順位"},
    /* 79 */ {"Details for archive comparison", "圧縮ﾌｧｲﾙ比較の詳細"},
    /* 80 */ {"Masks inside archives", "圧縮ﾌｧｲﾙの中のﾏｽｸ"},
    /* 81 */ {"Archive types", "圧縮ﾌｧｲﾙの種類"},
    /* 82 */ {"Compare archive members individually", "圧縮ﾌｧｲﾙの中身を個別に比較"},
    /* 83 */ {"Include self-extracting EXE archives", "自己解凍EXEも対象にする"},
    /* 84 */ {"Ignore archive extract errors", "解凍ｴﾗｰを無視する"},
    /* 85 */ {"Write a log file", "ﾛｸﾞﾌｧｲﾙを出力する"},
    /* 86 */ {"Delete empty destination folders", "比較先の空ﾌｫﾙﾀﾞを削除する"},
    /* 87 */ {"Send deleted files to the Recycle Bin", "削除したﾌｧｲﾙをごみ箱に送る"},
    /* 88 */ {"Show different-files list", "違うﾌｧｲﾙﾘｽﾄを表示する"},
    /* 89 */ {"Sound on finish (drop a WAV file)", "終了時のｻｳﾝﾄﾞ（WAVﾌｧｲﾙをﾄﾞﾛｯﾌﾟ）"},
    /* 90 */ {"Speed", "速度"},
    /* 91 */ {"Compare buffer", "比較用ﾊﾞｯﾌｧ"},
    /* 92 */ {"Read both files at once", "2つのﾌｧｲﾙを同時に読む"},
    /* 93 */ {"Larger values may slow processing.", "大きくすると処理が遅くなることがあります。"},
    /* 94 */ {"Same-files list limit", "同じﾌｧｲﾙの件数"},
    /* 95 */ {"Different-files list limit", "違うﾌｧｲﾙの件数"},
    /* 96 */ {"Log line limit", "ﾛｸﾞの行数"},
    /* 97 */ {"Include hidden files", "隠しﾌｧｲﾙも対象にする"},
    /* 98 */ {"Include system files", "ｼｽﾃﾑﾌｧｲﾙも対象にする"},
    /* 99 */ {"Associate with *.vsk files", "*.vskﾌｧｲﾙを関連付ける"},
    /* 100 */ {"Save settings on exit", "終了時に設定を保存する"},
    /* 101 */ {"Start", "開始"},
    /* 102 */ {"Exit", "終了"},
    /* 103 */ {"&File", "ﾌｧｲﾙ(&F)"},
    /* 104 */ {"&Open settings", "設定を開く(&O)"},
    /* 105 */ {"&Save settings", "設定を保存(&S)"},
    /* 106 */ {"E&xit", "終了(&X)"},
    /* 107 */ {"&Help", "ﾍﾙﾌﾟ(&H)"},
    /* 108 */ {"&Help contents", "ﾍﾙﾌﾟの目次(&H)"},
    /* 109 */ {"Show hints", "ﾋﾝﾄを表示"},
    /* 110 */ {"&About", "ﾊﾞｰｼﾞｮﾝ情報(&A)"},
    /* 111 */ {"Remove", "削除"},
    /* 112 */ {"Add", "追加"},
    /* 113 */ {"Clear", "ｸﾘｱ"},
    /* 114 */ {"⇔", "⇔"},
    /* 115 */ {"Vesk progress", "VESK作業状況"},
    /* 116 */ {"Log", "ﾛｸﾞ"},
    /* 117 */ {"Same files", "同じﾌｧｲﾙ"},
    /* 118 */ {"Different files", "違うﾌｧｲﾙ"},
    /* 119 */ {"Destination (delete)", "比較先（削除対象）"},
    /* 120 */ {"Folder", "ﾌｫﾙﾀﾞ"},
    /* 121 */ {"Modified", "更新日時"},
    /* 122 */ {"Size", "ｻｲｽﾞ"},
    /* 123 */ {"Source", "比較元"},
    /* 124 */ {"Open", "開く"},
    /* 125 */ {"Delete", "削除"},
    /* 126 */ {"Delete", "削除"},
    /* 127 */ {"Delete with confirm", "確認して削除"},
    /* 128 */ {"Delete all", "全て削除"},
    /* 129 */ {"Save to file", "ﾌｧｲﾙに保存"},
    /* 130 */ {"Change font", "ﾌｫﾝﾄ変更"},
    /* 131 */ {"Open", "開く"},
    /* 132 */ {"Delete all", "全て削除"},
    /* 133 */ {"Swap left/right", "左右を入れ替え"},
    /* 134 */ {"Select all", "全て選択"},
    /* 135 */ {"Close", "閉じる"},
    /* 136 */ {"Stop", "中止"},
    /* 137 */ {"Searching files", "ファイル検索中"},
    /* 138 */ {"Vesk progress  (searching %1)", "VESK作業状況  （%1件検索中）"},
    /* 139 */ {"Comparing files", "ファイルを比較中"},
    /* 140 */ {"Comparing files (\"%1\" and \"%2\")", "ファイルを比較中(「%1」と「%2」)"},
    /* 141 */
    {"Comparing files ([%1%]-\"%2\" and \"%3\")", "ファイルを比較中([%1%]-「%2」と「%3」)"},
    /* 142 */ {"Stopping…", "処理を中断しています"},
    /* 143 */ {"Stopped", "処理中止"},
    /* 144 */ {"Building different-files list", "違うファイルリストを作成中"},
    /* 145 */ {"Finished", "処理終了"},
    /* 146 */ {"Same files (%1)", "同じファイルリスト(%1件)"},
    /* 147 */ {"Different files (%1)", "違うファイルリスト(%1件)"},
    /* 148 */ {"No different files", "違うファイルはありません"},
    /* 149 */
    {"The same-files list reached the display limit (%1). Some matches may be hidden.",
     "「同じﾌｧｲﾙの件数」が表示限界(%1件)"
     "に達しています。表示されない同じﾌｧｲﾙがある可能性があります。"},
    /* 150 */
    {"The different-files list reached the display limit (%1). Some files may be hidden.",
     "「違うﾌｧｲﾙの件数」が表示限界(%1件)"
     "に達しています。表示されない違うﾌｧｲﾙがある可能性があります。"},
    /* 151 */ {"Confirm delete", "ﾌｧｲﾙ削除確認"},
    /* 152 */ {"[Folder]", "[ﾌｫﾙﾀﾞ名]"},
    /* 153 */ {"[File]", "[ﾌｧｲﾙ名]"},
    /* 154 */ {"[Modified]", "[更新日時]"},
    /* 155 */
    {"These files compared equal.", "以下のファイルは相互に比較している同じファイルです。"},
    /* 156 */ {"Which file should be deleted?", "どちらのファイルを削除しますか？"},
    /* 157 */ {"Keep both", "削除しない"},
    /* 158 */ {"Cancel", "キャンセル"},
    /* 159 */ {"Add folder", "ﾌｫﾙﾀﾞの追加"},
    /* 160 */ {"Add", "追加"},
    /* 161 */ {"Back", "戻る"},
    /* 162 */ {"About", "ﾊﾞｰｼﾞｮﾝ情報"},
    /* 163 */ {"Made by the VeskWin developers", "作者: VeskWin 開発者"},
    /* 164 */ {"OK", "OK"},
    // 165
    {"\r\n"
     " Use the tree to choose folders.\r\n"
     " Right-click for a menu to add or remove multiple folders.\r\n"
     " You can also drag folders from Explorer.\r\n"
     " To drop a drive, drop a file in the drive root.",
     "\r\n"
     " ツリーでフォルダを選びます。\r\n"
     " 右クリックのメニューで複数のフォルダを追加・削除できます。\r\n"
     " ファイルマネージャからフォルダをドラッグすることもできます。\r\n"
     " ドライブを指定するには、ドライブ直下のファイルをドロップしてください。"},
    /* 166 */ {"Folder that contains source files.", "比較元のファイルがあるフォルダです。"},
    // 167
    {"Folder that contains files to compare.\r\n"
     " Matching files can be deleted.",
     "比較するファイルがあるフォルダです。\r\n"
     " 同じファイルは削除できます。"},
    /* 168 */ {"Include files in subfolders.", "サブフォルダの中のファイルも対象にします。"},
    /* 169 */ {"Compare files inside archives.", "圧縮ファイルの中のファイルも比較します。"},
    /* 170 */ {"Swap source and destination options.", "比較元と比較先の設定を入れ替えます。"},
    // 171
    {"If cleared, matching files are deleted during compare.\r\n"
     " The same-files list is not created.\r\n"
     "If checked, files are not deleted during compare.\r\n"
     " The same-files list is created.",
     "チェックしないと、比較中に同じファイルを削除します。\r\n"
     " 同じファイルリストは作りません。\r\n"
     "チェックすると、比較中にファイルを削除しません。\r\n"
     " 同じファイルリストを作ります。"},
    // 172
    {"If cleared, files are deleted without asking.\r\n"
     " If checked, a confirmation is shown.",
     "チェックしないと、確認せずに削除します。\r\n"
     " チェックすると、確認を表示します。"},
    /* 173 */
    {"Use the same options for source and destination.", "比較元と比較先で同じ設定を使います。"},
    /* 174 */ {"Start comparing.", "比較を開始します。"},
    /* 175 */ {"Exit VeskWin.", "VeskWinを終了します。"},
    // 176
    {"\r\n"
     " You can use * and ?. Separate multiple patterns with ;.",
     "\r\n"
     " * と ? が使えます。複数指定するときは ; で区切ります。"},
    /* 177 */ {"You can specify target files.", "対象にするファイルを指定できます。"},
    /* 178 */ {"You can specify files to ignore.", "無視するファイルを指定できます。"},
    /* 179 */
    {"You can specify target files inside archives.",
     "圧縮ファイルの中の対象にするファイルを指定できます。"},
    /* 180 */
    {"You can specify files to ignore inside archives.",
     "圧縮ファイルの中の無視するファイルを指定できます。"},
    /* 181 */
    {"Check the archive types to search.", "検索する圧縮ファイルの種類をチェックしてください。"},
    /* 182 */
    {"Compare only files in the specified size range.",
     "指定したサイズの範囲のファイルだけ比較します。"},
    // 183
    {"Compare only files with the same name.\r\n"
     " Disabled when searching inside archives.",
     "ファイル名が同じファイルだけ比較します。\r\n"
     " 圧縮ファイルの中を検索するときは使えません。"},
    /* 184 */
    {"Compare only files with the same relative path from the selected folder.",
     "選んだフォルダからの相対パスが同じファイルだけ比較します。"},
    /* 185 */
    {"When both sides search inside archives, show results per member. Cannot delete.",
     "両方で圧縮ファイルの中を検索するとき、中のファイルごとに結果を表示します。削除はできません"
     "。"},
    /* 186 */ {"Send deleted files to the Recycle Bin.", "削除したファイルをごみ箱に送ります。"},
    /* 187 */
    {"Delete empty destination folders after processing.",
     "処理のあと、比較先の空のフォルダを削除します。"},
    // 188
    {"Build a list of files that did not match.\r\n"
     "Not created when source and destination options are the same.\r\n"
     " Built after compare finishes.\r\n"
     " A large list can take extra time.",
     "一致しなかったファイルのリストを作ります。\r\n"
     "比較元と比較先の設定が同じときは作りません。\r\n"
     " 比較が終わってから作ります。\r\n"
     " リストが大きいと時間がかかります。"},
    // 189
    {"Write the log pane to a file.\r\n"
     "Creates VeskWin.log next to VeskWin.exe.",
     "ログ欄の内容をファイルに書き出します。\r\n"
     "VeskWin.ini と同じフォルダに VeskWin.log を作ります。"},
    // 190
    {"Memory used while comparing files.\r\n"
     "Larger buffers read less often, but too large a buffer can slow a low-memory PC.",
     "ファイルの比較に使うメモリです。\r\n"
     "大きいほど読み込みの回数は減りますが、大きすぎるとメモリの少ないPCでは遅くなります。"},
    // 191
    {"WAV file to play when finished.\r\n"
     "You can drop a WAV file here.\r\n"
     "Enter beep to play a beep.",
     "終了したときに鳴らすWAVファイルです。\r\n"
     "WAVファイルをここにドロップできます。\r\n"
     "beep と入力するとビープ音を鳴らします。"},
    /* 192 */
    {"Associate .vsk settings files so they open with VeskWin.",
     ".vsk の設定ファイルを VeskWin で開けるように関連付けます。"},
    /* 193 */
    {"Save settings on exit and restore them next time.",
     "終了時に設定を保存して、次回に復元します。"},
    /* 194 */ {"Number of log lines to keep.", "残しておくログの行数です。"},
    /* 195 */ {"Maximum same-files list entries.", "同じファイルリストの最大件数です。"},
    /* 196 */ {"Maximum different-files list entries.", "違うファイルリストの最大件数です。"},
    // 197
    {"When searching archives, also treat self-extracting EXE files as archives.\r\n"
     "This slows processing.",
     "圧縮ファイルを検索するとき、自己解凍形式のEXEファイルも圧縮ファイルとして扱います。\r\n"
     "処理が遅くなります。"},
    /* 198 */ {"Include hidden files.", "隠しファイルも対象にします。"},
    /* 199 */ {"Include system files.", "システムファイルも対象にします。"},
    /* 200 */
    {"If archive processing fails, continue without a message.",
     "圧縮ファイルの処理に失敗しても、メッセージを出さずに続けます。"},
    // 201
    {"Priority when choosing which file to delete.\r\n"
     "Higher items win. Drag to reorder.\r\n"
     "Double-click to invert a condition.\r\n"
     "Used when source and destination share the same options.\r\n"
     " Also applied to the same-files list (the matching side is on the left).\r\n"
     " Absolute paths include the drive letter.",
     "削除するファイルを選ぶときの優先順位です。\r\n"
     "上の項目ほど優先されます。ドラッグで並べ替えられます。\r\n"
     "ダブルクリックで条件を反転します。\r\n"
     "比較元と比較先で同じ設定を使うときに使われます。\r\n"
     " 同じファイルリストにも使われます（一致した側が左）。\r\n"
     " 絶対パスにはドライブ名が含まれます。"},
    // 202
    {"Read both files at once when they are on different drives.\r\n"
     "Can be slower when comparing partitions on the same disk.",
     "違うドライブにあるとき、2つのファイルを同時に読みます。\r\n"
     "同じディスクのパーティション同士を比較するときは遅くなることがあります。"},
    // 203
    {"Include zero-byte files.\r\n"
     " Disabled when a size range is set.",
     "0バイトのファイルも対象にします。\r\n"
     " サイズの範囲を指定しているときは使えません。"},
    // 204
    {"Archive compare behavior depends on the checkboxes.\r\n"
     "\r\n"
     "- Only source \"Search inside archives\" is checked\r\n"
     "  Compare archive members on the source with files on the destination.\r\n"
     "\r\n"
     "- Only destination \"Search inside archives\" is checked\r\n"
     "  Compare source files with members in destination archives.\r\n"
     "  An archive is deleted only when every member exists on the source.\r\n"
     "  Results appear in the same-files list; open/delete are disabled.\r\n"
     "\r\n"
     "- Both sides search inside archives\r\n"
     "  Compare archive contents. An archive is deleted only when every member matches.\r\n"
     "  If \"Compare archive members individually\" is checked, compare per member. Cannot delete "
     "during processing.\r\n"
     "  Results appear in the same-files list; open/delete are disabled.",
     "圧縮ファイルの比較は、チェックボックスによって動作が変わります。\r\n"
     "\r\n"
     "- 比較元の「圧縮ﾌｧｲﾙの中も検索」だけチェック\r\n"
     "  比較元の圧縮ファイルの中身と比較先のファイルを比較します。\r\n"
     "\r\n"
     "- 比較先の「圧縮ﾌｧｲﾙの中も検索」だけチェック\r\n"
     "  比較元のファイルと比較先の圧縮ファイルの中身を比較します。\r\n"
     "  圧縮ファイルは、中身がすべて比較元にあるときだけ削除します。\r\n"
     "  結果は同じファイルリストに表示されます。開く・削除はできません。\r\n"
     "\r\n"
     "- 両方で圧縮ファイルの中を検索\r\n"
     "  圧縮ファイルの中身同士を比較します。中身がすべて一致したときだけ削除します。\r\n"
     "  "
     "「圧縮ﾌｧｲﾙの中身を個別に比較」をチェックすると、中のファイルごとに比較します。処理中は削除で"
     "きません。\r\n"
     "  結果は同じファイルリストに表示されます。開く・削除はできません。"},
    /* 205 */ {"", ""},
}};

// Fails the build when the slot at kMessageCount holds text, so that row can never carry a real
// message. More rows than the array holds already fail to compile as aggregate initialization.
static_assert(kMessages[kMessageCount].english.empty()
              && kMessages[kMessageCount].japanese.empty());

// The caption of each delete-priority rule, in rule order.
constexpr std::array<MessageId, kRuleCount> kRuleCaptions = {
    MessageId::kNewerDate,
    MessageId::kOlderDate,
    MessageId::kLongerFileName,
    MessageId::kShorterFileName,
    MessageId::kLargerFileName,
    MessageId::kSmallerFileName,
    MessageId::kLongerAbsolutePath,
    MessageId::kShorterAbsolutePath,
    MessageId::kLargerAbsolutePath,
    MessageId::kSmallerAbsolutePath,
    MessageId::kLongerRelativePath,
    MessageId::kShorterRelativePath,
    MessageId::kLargerRelativePath,
    MessageId::kSmallerRelativePath,
};

// Language-independent names of the same rules, index for index with kRuleCaptions. parseRuleName
// tries these first and ignores ASCII case, so "DTNEWDATE" and "dtNewDate" both give rule 0.
constexpr std::array<std::string_view, kRuleCount> kRuleIdNames = {
    "dtNewDate",
    "dtOldDate",
    "dtLongFile",
    "dtShortFile",
    "dtBigFile",
    "dtSmallFile",
    "dtLongAbPath",
    "dtShortAbPath",
    "dtBigAbPath",
    "dtSmallAbPath",
    "dtLongRePath",
    "dtShortRePath",
    "dtBigRePath",
    "dtSmallRePath",
};

// Starts as Japanese. Relaxed ordering suffices because no other data is published through this
// value; a reader that races a change sees either the old language or the new one.
std::atomic<Language> g_currentLanguage{Language::Japanese};

} // namespace

Language currentLanguage()
{
    return g_currentLanguage.load(std::memory_order_relaxed);
}

// Affects only lookups made afterwards. Strings already returned keep the language they were built
// in.
void setCurrentLanguage(Language language)
{
    g_currentLanguage.store(language, std::memory_order_relaxed);
}

std::string_view messageTextIn(Language language, MessageId id)
{
    const int number = static_cast<int>(id);
    // Rejects negative values and kMessageCount itself, so the empty sentinel row is never handed
    // out as a message. Such ids get an empty view instead.
    if (number < 0 || number >= kMessageCount) {
        return {};
    }
    const MessagePair& pair = kMessages[static_cast<size_t>(number)];
    // Only Language::English selects the English column; any other value of the enum, such as one
    // cast from an unexpected integer, gives Japanese.
    return language == Language::English ? pair.english : pair.japanese;
}

std::string messageText(MessageId id)
{
    // Copies the view into an owned string and leaves placeholders such as %1 as written.
    return std::string(messageTextIn(currentLanguage(), id));
}

std::string messageText(MessageId id, std::string_view a1, std::string_view a2, std::string_view a3)
{
    // Arguments left out default to empty views, so their placeholders vanish. For example, the
    // text Delete "%1"? with a1 = x.txt gives Delete "x.txt"?.
    return substituteArgs(messageTextIn(currentLanguage(), id), a1, a2, a3);
}

int placeholderAt(std::string_view text, size_t pos)
{
    // A '%' needs a following character to be a placeholder, so a '%' at the very end never is
    // one. Only the digits 1 to 3 count, so "%0" and "%4" return 0 and stay literal.
    if (pos + 1 >= text.size() || text[pos] != '%' || text[pos + 1] < '1' || text[pos + 1] > '3') {
        return 0;
    }
    // Subtracting '0' turns the digit into the argument number; for example, '2' gives 2.
    return text[pos + 1] - '0';
}

void appendSubstituted(std::string& out,
                       std::string_view text,
                       std::string_view a1,
                       std::string_view a2,
                       std::string_view a3)
{
    // Indexed by placeholder number minus one, so %1 reads args[0] and %3 reads args[2].
    const std::string_view args[] = {a1, a2, a3};
    // Reserves room for the text plus each argument once. This is an estimate only: a placeholder
    // used twice, or not used at all, makes the final size differ.
    out.reserve(out.size() + text.size() + a1.size() + a2.size() + a3.size());
    // from marks the first character of text not yet copied; pos is the '%' now being examined.
    size_t from = 0;
    size_t pos = text.find('%');
    while (pos != std::string_view::npos) {
        if (const int number = placeholderAt(text, pos); number != 0) {
            // Copies the literal run before the placeholder, then the argument, then moves from
            // past both characters of the placeholder.
            out.append(text.substr(from, pos - from));
            out.append(args[number - 1]);
            from = pos + 2;
            // The search resumes in text after the placeholder and never looks inside the argument
            // just appended, which is why arguments are never re-expanded.
            pos = text.find('%', from);
        } else {
            // A '%' that is not a placeholder is stepped over without being copied; it goes out
            // later with the next literal run. In the row "[%1%]" with a1 = 50, %1 is replaced,
            // the '%' before ']' is skipped here, and the final append copies it, giving "[50%]".
            pos = text.find('%', pos + 1);
        }
    }
    // Copies the tail after the last placeholder. When the text has no placeholder at all, this
    // copies the whole text.
    out.append(text.substr(from));
}

std::string
substituteArgs(std::string_view text, std::string_view a1, std::string_view a2, std::string_view a3)
{
    // Starts empty, so the reserve in appendSubstituted covers the entire result.
    std::string result;
    appendSubstituted(result, text, a1, a2, a3);
    return result;
}

std::string ruleCaption(int rule)
{
    // Anything outside 0..13, including the kRuleCount that ruleNumberOf uses for no rule, gives
    // an empty caption instead of indexing past kRuleCaptions.
    if (rule < 0 || rule >= kRuleCount) {
        return {};
    }
    // Goes through messageText, so the caption follows the current language.
    return messageText(kRuleCaptions[static_cast<size_t>(rule)]);
}

std::string_view ruleIdName(int rule)
{
    // Same range rule as ruleCaption: 14 or a negative number gives an empty view.
    if (rule < 0 || rule >= kRuleCount) {
        return {};
    }
    return kRuleIdNames[static_cast<size_t>(rule)];
}

std::optional<int> parseRuleName(std::string_view text)
{
    // Identifier names are tried first, so "dtOldDate" in any ASCII case gives rule 1 whatever the
    // current language is.
    for (int rule = 0; rule < kRuleCount; ++rule) {
        if (equalsIgnoreAsciiCase(text, kRuleIdNames[static_cast<size_t>(rule)])) {
            return rule;
        }
    }
    // Next come exact captions, Japanese before English. They are fetched through messageTextIn,
    // so the current language is neither read nor changed, and the first match wins.
    for (Language language : {Language::Japanese, Language::English}) {
        for (int rule = 0; rule < kRuleCount; ++rule) {
            if (text == messageTextIn(language, kRuleCaptions[static_cast<size_t>(rule)])) {
                return rule;
            }
        }
    }
    // Neither an identifier name nor a caption in either language matched.
    return std::nullopt;
}

int ruleNumberOf(std::string_view text)
{
    // Folds not-found into kRuleCount. For example, "bogus" gives 14, which ruleCaption and
    // ruleIdName both turn into empty text.
    return parseRuleName(text).value_or(kRuleCount);
}

void appendPairDescription(std::string& out,
                           std::string_view path1,
                           std::string_view member1,
                           std::string_view path2,
                           std::string_view member2)
{
    // A plain file is its path; a member is named by kMemberInArchive (made only then).
    std::string side1;
    // side1 and side2 own the formatted member text that path1 and path2 are re-pointed at. They
    // must stay alive and unchanged until the final append, or the views would dangle.
    std::string side2;
    // With member1 = x.txt and path1 = a.zip, path1 becomes the kMemberInArchive text built with
    // a.zip as %1 and x.txt as %2.
    if (!member1.empty()) {
        side1 = messageText(MessageId::kMemberInArchive, path1, member1);
        path1 = side1;
    }
    if (!member2.empty()) {
        side2 = messageText(MessageId::kMemberInArchive, path2, member2);
        path2 = side2;
    }
    // Each side goes in as a finished argument, so its text is never scanned for placeholders
    // again. The result is appended after whatever out already holds.
    appendSubstituted(out, messageTextIn(currentLanguage(), MessageId::kIdentical), path1, path2);
}

std::string pairDescription(std::string_view path1,
                            std::string_view member1,
                            std::string_view path2,
                            std::string_view member2)
{
    // Gives the appending form a fresh string to write into.
    std::string out;
    appendPairDescription(out, path1, member1, path2, member2);
    return out;
}

} // namespace vesk
