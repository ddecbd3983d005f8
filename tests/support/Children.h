#pragma once
// The widgets below a widget by their own class: our widgets declare no meta-objects, so Qt's
// findChild and findChildren would match them by their nearest Qt base class.
#include <QObject>
#include <QString>

#include <vector>

namespace orvessa::test {

// Every descendant of `root` that is a T (and named `name`, when given), depth first.
template <class T>
std::vector<T*> childrenOf(const QObject* root, const QString& name = {}) {
    std::vector<T*> found;
    if (!root) return found;
    for (QObject* child : root->findChildren<QObject*>())
        if (auto* match = dynamic_cast<T*>(child); match && (name.isEmpty() || child->objectName() == name)) found.push_back(match);
    return found;
}

// The first of them, or nothing.
template <class T>
T* childOf(const QObject* root, const QString& name = {}) {
    const std::vector<T*> found = childrenOf<T>(root, name);
    return found.empty() ? nullptr : found.front();
}

} // namespace orvessa::test
