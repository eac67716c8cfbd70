#pragma once

#include <QObject>
#include <QString>

// The root object of one of the program's own plugins, loaded on first use
// from the program's library directory: the directory its core library
// (libtarnick_core.so) was loaded from, beside the executable in a build
// directory, the program's library directory in an installed copy. Null, with
// error set, when it cannot be loaded. The plugin stays loaded.
QObject* programPlugin(const QString& fileName, QString* error);

// The same plugin's root object as the interface it provides; null, with error
// set, when it does not provide it.
template <class Interface> Interface* programPlugin(const QString& fileName, QString* error) {
    QObject* root = programPlugin(fileName, error);
    if (!root) return nullptr;
    auto* typed = qobject_cast<Interface*>(root);
    if (!typed && error)
        *error = fileName + QStringLiteral(": no ") +
                 QString::fromLatin1(qobject_interface_iid<Interface*>());
    return typed;
}
