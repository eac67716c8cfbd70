/*
 * Shows the runtime notice in a Yes/No box, requests the runtime download only on Yes, and returns
 * whether it did.
 */
#include "ui/toolhost.h"

#include "app/dialogs.h"
#include "site/pagerank.h"

bool ToolHost::offerRuntimeDownload(QWidget* parent) {
    dialogs::Message m;
    m.text = site::RuntimeNotice;
    m.caption = dialogs::applicationTitle();
    m.icon = dialogs::Icon::None;
    m.buttons = dialogs::Buttons::YesNo;
    m.parent = parent;
    if (dialogs::show(m) != dialogs::Answer::Yes) return false;
    requestRuntimeDownload();
    return true;
}
