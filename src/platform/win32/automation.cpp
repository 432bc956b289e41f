// Automation through IDispatch: objects are created by their programmatic identifier and
// every member is looked up by name, late-bound, as a script would do it.
#include "platform/automation.h"

#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "platform/win32/automation_read.h"
#include "shared/win32/wide_text.h"

namespace korvane {
namespace {

// COM stays initialised on this thread while any object of ours lives. When the GUI toolkit
// initialised it already, this only counts one more user, as COM asks.
class Apartment {
  public:
    // Each successful CoInitializeEx, also the S_FALSE one on a thread that is initialised
    // already, has to be paired with one CoUninitialize on the same thread. `initialised_`
    // remembers whether this object owes that call.
    Apartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // RPC_E_CHANGED_MODE: the thread is in the multi-threaded apartment, which serves too.
        initialised_ = SUCCEEDED(result);
        // With RPC_E_CHANGED_MODE the call added no count, so COM can be used but the destructor
        // must not uninitialise: that would take away a count belonging to someone else.
        usable_ = initialised_ || result == RPC_E_CHANGED_MODE;
    }
    // A copy would pay back the same initialisation twice, so the apartment is shared through a
    // shared_ptr instead.
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment() {
        if (initialised_) {
            CoUninitialize();
        }
    }
    bool usable() const { return usable_; }

  private:
    bool initialised_ = false;
    bool usable_ = false;
};

// The narrow texts here are taken to be in the system's ANSI code page (CP_ACP), and both
// directions have to use the same one.
std::wstring wide(const std::string& text) {
    return win32::toWide(text, CP_ACP);
}

std::string narrow(const wchar_t* text, int length) {
    if (text == nullptr || length <= 0) {
        return {};
    }
    return win32::fromWide(std::wstring_view(text, static_cast<std::size_t>(length)), CP_ACP);
}

// SysStringLen reads the length stored with the BSTR, so a text with a null character inside is
// not cut short. A null BSTR stands for the empty text.
std::string narrow(BSTR text) {
    return text == nullptr ? std::string() : narrow(text, static_cast<int>(SysStringLen(text)));
}

// A text without the line break the system puts at the end of its messages.
std::string withoutTrailingBreaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// FormatMessageW allocates the buffer itself, which is why LocalFree follows on every path. A code
// the system has no text for is shown in hexadecimal: E_FAIL without a text would read "Automation
// error 0x80004005".
std::string systemText(HRESULT result) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        text = withoutTrailingBreaks(narrow(buffer, static_cast<int>(length)));
    }
    LocalFree(buffer);
    if (text.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        text = std::string("Automation error ") + code;
    }
    return text;
}

// The server's own description where it left one for this call (IErrorInfo), else the
// system's text for the code.
std::string describe(HRESULT result, IUnknown* object) {
    if (object != nullptr) {
        ISupportErrorInfo* support = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo,
                                             reinterpret_cast<void**>(&support)))) {
            // The error object belongs to the thread, not to the call, so it may stem from
            // something else. It is read only when the server says that it reports errors for
            // IDispatch.
            const bool supports = support->InterfaceSupportsErrorInfo(IID_IDispatch) == S_OK;
            support->Release();
            IErrorInfo* info = nullptr;
            // GetErrorInfo hands over the reference and clears the thread's error object, so the
            // description can be fetched once only, and `info` has to be released here.
            if (supports && GetErrorInfo(0, &info) == S_OK && info != nullptr) {
                BSTR description = nullptr;
                info->GetDescription(&description);
                std::string text = narrow(description);
                SysFreeString(description);
                info->Release();
                if (!text.empty()) {
                    return text;
                }
            }
        }
    }
    return systemText(result);
}

// Owns one reference to an interface.
template <typename Interface>
class Reference {
  public:
    Reference() = default;
    // Takes over a reference the caller already holds; there is no AddRef, so the caller must not
    // release it as well.
    explicit Reference(Interface* pointer) : pointer_(pointer) {}
    Reference(Reference&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    Reference& operator=(Reference&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.pointer_, nullptr));
        }
        return *this;
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() { reset(); }

    Interface* get() const { return pointer_; }
    // For calls that store a new pointer through an out parameter. The old reference is released
    // first, since the callee would simply overwrite it.
    Interface** out() {
        reset();
        return &pointer_;
    }
    void reset(Interface* pointer = nullptr) {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
        pointer_ = pointer;
    }

  private:
    Interface* pointer_ = nullptr;
};

// A VARIANT cleared when it goes.
class Variant {
  public:
    // VariantClear looks at the type field, so the value must be initialised even when no call
    // ever fills it.
    Variant() { VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }
    VARIANT* get() { return &value_; }

  private:
    VARIANT value_;
};

// The arguments as automation values, in the reverse order that Invoke wants.
class Arguments {
  public:
    // Invoke reads its arguments last to first. Of three values, values[0] goes to slot 3 - 1 - 0
    // = 2 and values[2] to slot 0.
    explicit Arguments(const std::vector<AutomationValue>& values) : values_(values.size()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            VARIANT& slot = values_[values.size() - 1 - i];
            VariantInit(&slot);
            if (const bool* flag = std::get_if<bool>(&values[i])) {
                V_VT(&slot) = VT_BOOL;
                // Automation's true is -1 (all bits set), not 1; a server comparing with
                // VARIANT_TRUE would miss a plain 1.
                V_BOOL(&slot) = *flag ? VARIANT_TRUE : VARIANT_FALSE;
            } else {
                const std::wstring text = wide(std::get<std::string>(values[i]));
                V_VT(&slot) = VT_BSTR;
                V_BSTR(&slot) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                if (V_BSTR(&slot) == nullptr) {
                    throw AutomationError(systemText(E_OUTOFMEMORY));
                }
            }
        }
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments() {
        for (VARIANT& value : values_) {
            VariantClear(&value);
        }
    }
    // The pointer is valid as long as this object lives, so it has to outlive the Invoke call that
    // uses it.
    VARIANT* data() { return values_.empty() ? nullptr : values_.data(); }
    UINT count() const { return static_cast<UINT>(values_.size()); }

  private:
    std::vector<VARIANT> values_;
};

class DispatchObject final : public AutomationObject {
  public:
    DispatchObject(std::shared_ptr<Apartment> apartment, Reference<IDispatch> dispatch)
        : apartment_(std::move(apartment)), dispatch_(std::move(dispatch)) {}

    std::unique_ptr<AutomationObject> getObject(const std::string& member) override {
        Variant result;
        // A late-bound caller cannot know whether the member is a property or a method without
        // arguments, so both are allowed and the server takes the one it has.
        invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result.get());
        VARIANT* value = result.get();
        if (V_VT(value) == (VT_BYREF | VT_DISPATCH) || V_VT(value) == (VT_BYREF | VT_UNKNOWN)) {
            // Replaces a reference to someone else's pointer by a value of our own with its own
            // count, so that the plain types below are enough and clearing `result` releases the
            // right thing.
            VariantCopyInd(value, value);
        }
        IUnknown* unknown = nullptr;
        if (V_VT(value) == VT_DISPATCH) {
            unknown = V_DISPATCH(value);
        } else if (V_VT(value) == VT_UNKNOWN) {
            unknown = V_UNKNOWN(value);
        }
        Reference<IDispatch> dispatch;
        // QueryInterface adds a reference for `dispatch`, which therefore stays valid when
        // `result` is cleared at the end. Any other type of value, a number or an empty result for
        // instance, leaves `unknown` null and ends in the error.
        if (unknown == nullptr || FAILED(unknown->QueryInterface(
                                      IID_IDispatch, reinterpret_cast<void**>(dispatch.out())))) {
            throw AutomationError(member + " gave no automation object");
        }
        // The child shares the parent's apartment, so COM stays initialised for it even when the
        // parent goes first.
        return std::make_unique<DispatchObject>(apartment_, std::move(dispatch));
    }

    void call(const std::string& method, const std::vector<AutomationValue>& arguments) override {
        Variant ignored;
        invoke(method, DISPATCH_METHOD, arguments, ignored.get());
    }

    void setProperty(const std::string& property, const AutomationValue& value) override {
        invoke(property, DISPATCH_PROPERTYPUT, {value}, nullptr);
    }

    std::string readValue(const std::string& member,
                          const std::vector<AutomationValue>& arguments) {
        Variant result;
        invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments, result.get());
        // Converts in place, so `result` still owns the string and frees it after narrow() has
        // copied it. A value with no text form, such as an object without a default value, fails
        // here.
        const HRESULT converted = VariantChangeType(result.get(), result.get(), 0, VT_BSTR);
        if (FAILED(converted)) {
            throw AutomationError(systemText(converted));
        }
        return narrow(V_BSTR(result.get()));
    }

  private:
    // Asks the server anew on each use; no identifier is kept between calls.
    DISPID lookUp(const std::string& member) {
        // GetIDsOfNames takes pointers to non-const characters, hence a local copy of the name
        // that can be written to.
        std::wstring name = wide(member);
        LPOLESTR names[] = {name.data()};
        DISPID id = DISPID_UNKNOWN;
        const HRESULT found =
            dispatch_.get()->GetIDsOfNames(IID_NULL, names, 1, GetThreadLocale(), &id);
        if (FAILED(found)) {
            throw AutomationError(describe(found, dispatch_.get()) + ": " + member);
        }
        return id;
    }

    // The common path of reads, calls and property writes: name to identifier, arguments to
    // VARIANTs, then Invoke, with a failure turned into AutomationError. `result` may be null when
    // no value is expected.
    void invoke(const std::string& member, WORD kind, const std::vector<AutomationValue>& values,
                VARIANT* result) {
        const DISPID id = lookUp(member);
        Arguments arguments(values);
        DISPID propertyPut = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{};
        parameters.rgvarg = arguments.data();
        parameters.cArgs = arguments.count();
        if (kind == DISPATCH_PROPERTYPUT) {
            // In a property write the new value has to be passed as the named argument
            // DISPID_PROPERTYPUT; servers refuse it as a plain positional one. It is the only
            // value setProperty passes.
            parameters.rgdispidNamedArgs = &propertyPut;
            parameters.cNamedArgs = 1;
        }
        // Zeroed, so that strings the server does not fill in are null, which narrow() and
        // SysFreeString both accept.
        EXCEPINFO exception{};
        UINT argumentError = 0;
        const HRESULT invoked = dispatch_.get()->Invoke(
            id, IID_NULL, GetThreadLocale(), kind, &parameters, result, &exception, &argumentError);
        if (invoked == DISP_E_EXCEPTION) {
            // A server may put off making the texts until they are asked for; this has to run
            // before any field is read.
            if (exception.pfnDeferredFillIn != nullptr) {
                exception.pfnDeferredFillIn(&exception);
            }
            std::string text = narrow(exception.bstrDescription);
            // A server fills in either `scode` or `wCode` and leaves the other zero.
            const HRESULT code =
                exception.scode != 0 ? exception.scode : static_cast<HRESULT>(exception.wCode);
            // The three strings belong to the caller after DISP_E_EXCEPTION. The description has
            // been copied into `text`, so they can be freed before the throw.
            SysFreeString(exception.bstrDescription);
            SysFreeString(exception.bstrSource);
            SysFreeString(exception.bstrHelpFile);
            throw AutomationError(text.empty() ? systemText(code) : text);
        }
        if (FAILED(invoked)) {
            throw AutomationError(describe(invoked, dispatch_.get()));
        }
    }

    // Declared first, so that the reference is released before the apartment may close.
    std::shared_ptr<Apartment> apartment_;
    Reference<IDispatch> dispatch_;
};

class DispatchAutomation final : public Automation {
  public:
    std::unique_ptr<AutomationObject> createObject(const std::string& programmaticId) override {
        // Comes before any other COM call. Being declared first, it also goes last when a later
        // step throws, after the references below are released.
        auto apartment = std::make_shared<Apartment>();
        if (!apartment->usable()) {
            throw AutomationError(systemText(CO_E_NOTINITIALIZED));
        }
        const std::wstring name = wide(programmaticId);
        CLSID classId{};
        const HRESULT found = CLSIDFromProgID(name.c_str(), &classId);
        if (FAILED(found)) {
            throw AutomationError(systemText(found) + ": " + programmaticId);
        }
        Reference<IUnknown> unknown;
        const HRESULT created =
            CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                             IID_IUnknown, reinterpret_cast<void**>(unknown.out()));
        if (FAILED(created)) {
            throw AutomationError(systemText(created) + ": " + programmaticId);
        }
        Reference<IDispatch> dispatch;
        const HRESULT asked =
            unknown.get()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.out()));
        if (FAILED(asked)) {
            throw AutomationError(systemText(asked) + ": " + programmaticId);
        }
        // `unknown` is released on return, while the new object holds both its own IDispatch
        // reference and the apartment.
        return std::make_unique<DispatchObject>(std::move(apartment), std::move(dispatch));
    }
};

}  // namespace

// Both directories are ignored: the system finds the server through its registration.
std::unique_ptr<Automation> systemAutomation(const std::string& /*serverDir*/,
                                             const std::string& /*workDir*/) {
    return std::make_unique<DispatchAutomation>();
}

namespace win32 {

std::string readValue(AutomationObject& object, const std::string& member,
                      const std::vector<AutomationValue>& arguments) {
    // Only DispatchObject has readValue; another implementation of the interface gives a null
    // pointer and the error below.
    auto* dispatch = dynamic_cast<DispatchObject*>(&object);
    if (dispatch == nullptr) {
        throw AutomationError("not an object of the system's automation");
    }
    return dispatch->readValue(member, arguments);
}

}  // namespace win32
}  // namespace korvane
