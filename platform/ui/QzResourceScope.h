// Makes a resource module the current one (QzResourceModule::SetCurrent) for
// the length of a call: every text, and whatever else the program reads from
// the current module, comes from that module until the guard ends, and then
// the module that was current before is current again (nested guards
// included). The current module is one for the whole process: a worker
// thread that reads texts meanwhile reads them from the switched module too.
#pragma once

class QzResourceModule;

class QzResourceScope
{
public:
    // module may be null: no module is current for the length of the call.
    explicit QzResourceScope(QzResourceModule* module);
    ~QzResourceScope();
    QzResourceScope(const QzResourceScope&) = delete;
    QzResourceScope& operator=(const QzResourceScope&) = delete;

private:
    QzResourceModule* previous_;
};
