#pragma once

#include "core/BaseBehaviour.h"

#include <functional>
#include <string>

class JsonTable;

namespace Core::Native
{

// A one-shot receiver of an answer from the native side. It lives on its own object named
// "NativeDelegate_" + six digits under the shared object "NativeDelegates"; the native side
// calls "CallDelegateFromNative" on that object with one JSON text, the callback runs once
// with the decoded table, and the object destroys itself.
class NativeDelegate : public BaseBehaviour
{
public:
    // Receives the decoded object, or null when the text was no JSON object.
    using Callback = std::function<void(const JsonTable*)>;

    static constexpr const char* NAME_PREFIX = "NativeDelegate_";
    static constexpr const char* PARENT_NAME = "NativeDelegates";
    static constexpr const char* CALLBACK_METHOD = "CallDelegateFromNative";
    // Names are drawn from [NUMBER_MIN, NUMBER_END); a taken name is drawn again up to MAX_REDRAWS times.
    static constexpr int NUMBER_MIN = 100000;
    static constexpr int NUMBER_END = 999999;
    static constexpr int MAX_REDRAWS = 100;

    explicit NativeDelegate(Callback methodToCall) : m_deleg(std::move(methodToCall)) {}

    // A new receiver carrying methodToCall on a fresh object under "NativeDelegates", or null
    // when no free name was found.
    static NativeDelegate* CreateNativeDelegate(Callback methodToCall);

    // The entry the native side calls. Only the first call runs the callback; the object then
    // disables, deactivates and destroys itself, also when the callback throws (its error goes on).
    void CallDelegateFromNative(const std::string& strData);

    bool Invoked() const { return m_invoked; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    void Finish();

    Callback m_deleg;
    bool m_invoked = false;
};

} // namespace Core::Native
