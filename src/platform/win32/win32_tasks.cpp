// The Task Scheduler's root folder over COM: every task, hidden ones
// included, with the actions that start a program.
#include <windows.h>
// after windows.h
#include <oleauto.h>
#include <taskschd.h>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

std::string utf8(const Bstr& b) {
    return toUtf8(b.view());
}

std::vector<TaskAction> execActions(IRegisteredTask* task) {
    std::vector<TaskAction> out;
    ComRef<ITaskDefinition> definition;
    if (FAILED(task->get_Definition(definition.put())) || !definition.get()) return out;
    ComRef<IActionCollection> actions;
    if (FAILED(definition->get_Actions(actions.put())) || !actions.get()) return out;
    LONG count = 0;
    if (FAILED(actions->get_Count(&count))) return out;
    for (LONG i = 1; i <= count; ++i) {  // the collection counts from 1
        ComRef<IAction> action;
        if (FAILED(actions->get_Item(i, action.put())) || !action.get()) continue;
        TASK_ACTION_TYPE type = TASK_ACTION_EXEC;
        if (FAILED(action->get_Type(&type)) || type != TASK_ACTION_EXEC) continue;
        ComRef<IExecAction> exec;
        if (FAILED(action->QueryInterface(IID_IExecAction, exec.putVoid())) || !exec.get()) continue;
        Bstr path, args;
        exec->get_Path(path.put());
        exec->get_Arguments(args.put());
        out.push_back({utf8(path), utf8(args)});
    }
    return out;
}

}  // namespace

std::optional<std::vector<ScheduledTask>> rootScheduledTasks() {
    ComScope com(COINIT_MULTITHREADED);
    ComRef<ITaskService> service;
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                service.putVoid())) ||
        !service.get())
        return std::nullopt;
    VARIANT none;
    VariantInit(&none);
    if (FAILED(service->Connect(none, none, none, none))) return std::nullopt;
    ComRef<ITaskFolder> root;
    Bstr rootPath(L"\\");
    if (FAILED(service->GetFolder(rootPath.get(), root.put())) || !root.get()) return std::nullopt;
    ComRef<IRegisteredTaskCollection> tasks;
    if (FAILED(root->GetTasks(TASK_ENUM_HIDDEN, tasks.put())) || !tasks.get()) return std::nullopt;
    LONG count = 0;
    if (FAILED(tasks->get_Count(&count))) return std::nullopt;
    std::vector<ScheduledTask> out;
    for (LONG i = 1; i <= count; ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        ComRef<IRegisteredTask> task;
        if (FAILED(tasks->get_Item(index, task.put())) || !task.get()) continue;
        ScheduledTask t;
        Bstr name;
        task->get_Name(name.put());
        t.name = utf8(name);
        ComRef<ITaskDefinition> definition;
        ComRef<ITaskSettings> settings;
        VARIANT_BOOL hidden = VARIANT_FALSE;
        if (SUCCEEDED(task->get_Definition(definition.put())) && definition.get() &&
            SUCCEEDED(definition->get_Settings(settings.put())) && settings.get())
            settings->get_Hidden(&hidden);
        t.hidden = hidden != VARIANT_FALSE;
        t.actions = execActions(task.get());
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace rgw::platform::win32
