#include "ui/toolhost.h"

#include "app/dialogs.h"

namespace {

// The question asked when the PageRank component could not be used; a Yes
// opens the runtime download.
const QString RuntimeNotice =
    QStringLiteral("大概您没有安装.NET Framework 2.0或更高版本。\r\n"
                   "所以在查询Google PR值的时候遇到了一点问题。\r\n"
                   "通过下载并安装.NET Framework 2.0或更高版本，可以解决此问题。\r\n\r\n"
                   "点击“是”将进入下载选项，点击“否”将放弃。");

} // namespace

bool ToolHost::offerRuntimeDownload(QWidget* parent) {
    dialogs::Message m;
    m.text = RuntimeNotice;
    m.caption = dialogs::applicationTitle();
    m.icon = dialogs::Icon::None;
    m.buttons = dialogs::Buttons::YesNo;
    m.parent = parent;
    if (dialogs::show(m) != dialogs::Answer::Yes) return false;
    requestRuntimeDownload();
    return true;
}
