/*
 * Answers screen readers and other clients of Microsoft Active Accessibility about the window's
 * controls. object_for hands out an Object that takes name, value, description, role and state
 * from the accessible tree, and leaves position, navigation and actions to the system's standard
 * object for the same window. The other way round, the tree calls notify, which raises the
 * matching system event on the control's window. Announcements use a child window of no size,
 * whose Object has no control. A client may keep an Object after the window has gone, so Objects
 * reach the tree only through a weak pointer to Shared.
 */
#include "accessibility.h"

// The interface identifiers defined here: the import library's symbols of the same names are
// the DLL's, not the GUIDs.
#include <initguid.h>
// clang-format off: after initguid.h
#include <oleacc.h>
// clang-format on

#include <cmath>
#include <string>
#include <utility>

#include "conversions.h"

namespace forms::win32 {

// What an Object can see of the Accessibility that made it. The end shows in two ways, and the
// getters check both: the lock fails once Shared is freed, and tree is null from the destructor's
// start on until then.
struct Accessibility::Shared {
    accessible::Tree* tree = nullptr;  // nullptr once the window is gone
    std::string announcement;          // the label's name: the last thing announced
};

namespace {

using accessible::Role;
using accessible::State;

constexpr wchar_t kAnnouncerClass[] = L"FormsAnnouncement";
// Windows 8's event for a live region's change (winuser.h of older SDKs lacks it).
constexpr DWORD kLiveRegionChanged = 0x8019;

// The receiver owns the string and frees it with SysFreeString. The length is passed on, so an
// empty text gives an empty BSTR rather than a null one.
BSTR bstr(const std::string& text) {
    const std::wstring wide = widen(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// A client means the object itself with an integer variant holding CHILDID_SELF, which is 0.
// Anything else names a child element, which the tree is not asked about.
bool is_self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

long msaa_role(Role role) {
    switch (role) {
        case Role::Frame:
            return ROLE_SYSTEM_WINDOW;
        case Role::Panel:
            return ROLE_SYSTEM_GROUPING;
        case Role::PushButton:
            return ROLE_SYSTEM_PUSHBUTTON;
        case Role::CheckBox:
            return ROLE_SYSTEM_CHECKBUTTON;
        case Role::RadioButton:
            return ROLE_SYSTEM_RADIOBUTTON;
        case Role::ScrollBar:
            return ROLE_SYSTEM_SCROLLBAR;
        case Role::Label:
            return ROLE_SYSTEM_STATICTEXT;
        case Role::Text:
            return ROLE_SYSTEM_TEXT;
        case Role::Image:
            return ROLE_SYSTEM_GRAPHIC;
        case Role::Graphic:
            return ROLE_SYSTEM_ANIMATION;
        case Role::Filler:
            return ROLE_SYSTEM_GROUPING;  // with no name, a grouping readers pass over
    }
    // Only for a value outside the enumerators: the general role of a window's client area.
    return ROLE_SYSTEM_CLIENT;
}

// Two states are turned round, because the system flags the exception: a control without Enabled
// is unavailable, and one without Showing is invisible. An enabled, showing button that has the
// focus gives just FOCUSABLE and FOCUSED, 0x100000 | 0x4 = 0x100004.
long msaa_state(Role role, accessible::States states) {
    long state = 0;
    if (!states.has(State::Enabled)) state |= STATE_SYSTEM_UNAVAILABLE;
    if (states.has(State::Focusable)) state |= STATE_SYSTEM_FOCUSABLE;
    if (states.has(State::Focused)) state |= STATE_SYSTEM_FOCUSED;
    if (states.has(State::Checked)) state |= STATE_SYSTEM_CHECKED;
    if (states.has(State::Indeterminate)) state |= STATE_SYSTEM_MIXED;
    if (!states.has(State::Showing)) state |= STATE_SYSTEM_INVISIBLE;
    // A label is read-only whatever its states say; a text is so only while it lacks Editable.
    if (role == Role::Label || (role == Role::Text && !states.has(State::Editable))) {
        state |= STATE_SYSTEM_READONLY;
    }
    return state;
}

// A control's object, or with no control the announcements' label. What the tree says is read
// at each call; the rest is the system's object for the same window.
class Object final : public IAccessible {
  public:
    // Takes over the caller's reference to `standard` without adding one; the destructor releases
    // it. It may be null, and then the calls that depend on it return E_FAIL.
    Object(std::weak_ptr<Accessibility::Shared> shared, const Control* control,
           IAccessible* standard)
        : shared_(std::move(shared)), control_(control), standard_(standard) {}
    // A copy would release the same standard object a second time.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) return E_POINTER;
        // The three identifiers get the same pointer, as COM requires of one object's identity;
        // others are refused with a null result.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            // The pointer given out is a reference of the caller's own, to be released by it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counted with interlocked operations, so references taken and dropped on different threads do
    // not lose a step.
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        // The count is returned from the local, since the members are gone after the delete.
        return left;
    }

    // No type information: clients call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // Parents and children follow the hierarchy of windows, which the system's object knows
    // already.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_ ? standard_->get_accParent(parent) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_ ? standard_->get_accChildCount(count) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_ ? standard_->get_accChild(child, object) : E_FAIL;
    }

    // The getters that read the tree share this order: a child element goes to the system's
    // object, then the out pointer is checked, then Shared is locked. The lock is held to the end
    // of the call, so Shared cannot be freed in the middle.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!is_self(child)) return delegated(&IAccessible::get_accName, child, name);
        if (name == nullptr) return E_POINTER;
        const auto shared = shared_.lock();
        // Tells a client that still holds the object that its window is gone.
        if (!shared || shared->tree == nullptr) return CO_E_OBJNOTCONNECTED;
        *name = bstr(control_ ? shared->tree->name(*control_) : shared->announcement);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!is_self(child)) return delegated(&IAccessible::get_accValue, child, value);
        if (value == nullptr) return E_POINTER;
        *value = nullptr;
        const auto shared = shared_.lock();
        if (!shared || shared->tree == nullptr) return CO_E_OBJNOTCONNECTED;
        // The announcements' label has a name but no value.
        if (control_ == nullptr) return DISP_E_MEMBERNOTFOUND;
        // A range is asked for first, so a control that has one answers with its number even if it
        // also has text. lround rounds halves away from zero: 41.5 is told as 42.
        if (const auto range = shared->tree->range(*control_)) {
            *value = bstr(std::to_string(std::lround(range->value)));
            return S_OK;
        }
        if (shared->tree->role(*control_) == Role::Text) {
            *value = bstr(shared->tree->text(*control_).value_or(""));
            // A text control without a text still succeeds, with an empty string.
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!is_self(child)) return delegated(&IAccessible::get_accDescription, child, description);
        if (description == nullptr) return E_POINTER;
        *description = nullptr;
        const auto shared = shared_.lock();
        if (!shared || shared->tree == nullptr) return CO_E_OBJNOTCONNECTED;
        const std::string said = control_ ? shared->tree->description(*control_) : std::string();
        // S_FALSE with a null string says that there is no description, which is not an error.
        if (said.empty()) return S_FALSE;
        *description = bstr(said);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!is_self(child)) return delegated(&IAccessible::get_accRole, child, role);
        if (role == nullptr) return E_POINTER;
        const auto shared = shared_.lock();
        if (!shared || shared->tree == nullptr) return CO_E_OBJNOTCONNECTED;
        role->vt = VT_I4;
        // Without a control this is the announcements' label, which is plain static text.
        role->lVal = control_ ? msaa_role(shared->tree->role(*control_)) : ROLE_SYSTEM_STATICTEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!is_self(child)) return delegated(&IAccessible::get_accState, child, state);
        if (state == nullptr) return E_POINTER;
        const auto shared = shared_.lock();
        if (!shared || shared->tree == nullptr) return CO_E_OBJNOTCONNECTED;
        state->vt = VT_I4;
        // The role goes in beside the states because read-only depends on both.
        state->lVal =
            control_ ? msaa_state(shared->tree->role(*control_), shared->tree->states(*control_))
                     : STATE_SYSTEM_READONLY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        // The tree is not asked about help, so the system's object answers even for the control
        // itself.
        return delegated(&IAccessible::get_accHelp, child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        // The arguments come in another order than delegated() takes, hence the direct call.
        return standard_ ? standard_->get_accHelpTopic(file, child, topic) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return delegated(&IAccessible::get_accKeyboardShortcut, child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return standard_ ? standard_->get_accFocus(focus) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return standard_ ? standard_->get_accSelection(selection) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!is_self(child)) return delegated(&IAccessible::get_accDefaultAction, child, action);
        if (action == nullptr) return E_POINTER;
        *action = nullptr;
        const auto shared = shared_.lock();
        if (!shared || shared->tree == nullptr) return CO_E_OBJNOTCONNECTED;
        const auto actions =
            control_ ? shared->tree->actions(*control_) : std::vector<std::string>{};
        // The interface has room for one default action, so the first of the tree's list stands
        // for it; a control with none has no such member.
        if (actions.empty()) return DISP_E_MEMBERNOTFOUND;
        *action = bstr(actions.front());
        return S_OK;
    }
    // The system's object acts as the user does (a click on a button): through the window's
    // own messages, on the window's thread, never inside this call's reading of the tree.
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_ ? standard_->accDoDefaultAction(child) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_ ? standard_->accSelect(flags, child) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* width, long* height,
                                          VARIANT child) override {
        return standard_ ? standard_->accLocation(x, y, width, height, child) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_ ? standard_->accNavigate(direction, start, end) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return standard_ ? standard_->accHitTest(x, y, child) : E_FAIL;
    }
    // Clients may read names and values but not set them through this object.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    // Private, so that only Release can end an Object; one on the stack would not compile.
    ~Object() {
        if (standard_) standard_->Release();
    }
    // Calls one of the getters that take a child and an out pointer on the system's object. Out
    // follows from the member passed: BSTR for get_accName, VARIANT for get_accRole.
    template <typename Out>
    HRESULT delegated(HRESULT (STDMETHODCALLTYPE IAccessible::*call)(VARIANT, Out*), VARIANT child,
                      Out* out) {
        return standard_ ? (standard_->*call)(child, out) : E_FAIL;
    }

    std::weak_ptr<Accessibility::Shared> shared_;
    // Not owned; null marks the announcements' label.
    const Control* control_;
    IAccessible* standard_;
    // Starts at 1 for the creator, which hand_out gives up once the answer is made.
    LONG references_ = 1;
};

// Builds the reply to WM_GETOBJECT for a control's window or, with a null control, for the
// announcer.
LRESULT hand_out(std::weak_ptr<Accessibility::Shared> shared, const Control* control, HWND hwnd,
                 WPARAM wparam) {
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&standard)))) {
        // Without the system's object the new one still answers what the tree knows.
        standard = nullptr;
    }
    auto* object = new Object(std::move(shared), control, standard);
    // Packs a reference for the process that asked, which wparam describes. On failure the result
    // is an error code, and it is returned just the same.
    const LRESULT answer = LresultFromObject(IID_IAccessible, wparam, object);
    object->Release();  // the answer holds its own reference
    return answer;
}

LRESULT CALLBACK announcer_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // Keeps the pointer given to CreateWindowExW where later messages find it. The message
        // then goes on to DefWindowProcW, whose answer lets the creation continue.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // OBJID_CLIENT is -4, and a 64-bit lparam may carry it as 0xFFFFFFFC without the sign;
    // comparing the low 32 bits as a LONG matches both forms.
    if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT) {
        if (auto* shared = reinterpret_cast<std::weak_ptr<Accessibility::Shared>*>(
                GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            return hand_out(*shared, nullptr, hwnd, wparam);
        }
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void register_announcer_class() {
    // A static's initializer runs once, so a second window does not register the class name again,
    // which would fail.
    static const bool registered = [] {
        WNDCLASSEXW announcer{};
        announcer.cbSize = sizeof announcer;
        announcer.lpfnWndProc = announcer_procedure;
        announcer.hInstance = GetModuleHandleW(nullptr);
        announcer.lpszClassName = kAnnouncerClass;
        return RegisterClassExW(&announcer) != 0;
    }();
    (void)registered;
}

}  // namespace

Accessibility::Accessibility(Window& window, HWND form,
                             std::function<HWND(const Control&)> window_of)
    : tree_(accessible::make_tree(window)),
      window_of_(std::move(window_of)),
      shared_(std::make_shared<Shared>()) {
    // Objects go through Shared and not through this class, so that one pointer can cut them all
    // off later.
    shared_->tree = tree_.get();
    // The objects handed out are marshalled to the client through COM.
    com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    register_announcer_class();
    // A label of no size, shown so that readers keep it in the window's tree.
    announcer_shared_ = shared_;
    // The window keeps the address of the member announcer_shared_, so this object must stay in
    // place until the window is destroyed.
    announcer_ = CreateWindowExW(0, kAnnouncerClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, form,
                                 nullptr, GetModuleHandleW(nullptr), &announcer_shared_);
    // Comes last, so that the first notification finds the announcer's window made.
    tree_->add_listener(*this);
}

// The order matters: the listener goes first, so no notification meets a half-dismantled object,
// and the tree is cut off before the announcer's window, which could still be asked for its
// object, is destroyed. CoUninitialize runs only to balance a CoInitializeEx that succeeded.
Accessibility::~Accessibility() {
    tree_->remove_listener(*this);
    shared_->tree = nullptr;  // objects a client still holds answer that they are gone
    if (announcer_ != nullptr) DestroyWindow(announcer_);
    if (com_) CoUninitialize();
}

std::optional<LRESULT> Accessibility::object_for(const Control& control, HWND hwnd, WPARAM wparam,
                                                 LPARAM lparam) {
    // Requests for other parts of the window, such as its caret or scroll bars, get no answer from
    // here.
    if (static_cast<LONG>(lparam) != OBJID_CLIENT) return std::nullopt;
    return hand_out(shared_, &control, hwnd, wparam);
}

void Accessibility::notify(const accessible::Notification& notification) {
    using What = accessible::Notification::What;
    if (notification.what == What::Announcement) {
        // Stored before the events are raised, because a client reacts to them by asking the label
        // for its name.
        shared_->announcement = notification.text;
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, announcer_, OBJID_CLIENT, CHILDID_SELF);
        // The same announcement is raised a second time as a live region's change, for readers
        // that follow those rather than changes of name.
        NotifyWinEvent(kLiveRegionChanged, announcer_, OBJID_CLIENT, CHILDID_SELF);
        return;
    }
    if (notification.control == nullptr) return;
    // Events are raised on windows, so a control for which window_of_ gives none is passed over.
    HWND hwnd = window_of_(*notification.control);
    if (hwnd == nullptr) return;
    switch (notification.what) {
        // Edits of a text are told as a change of the whole value; the client reads the new one
        // through get_accValue.
        case What::ValueChanged:
        case What::TextInserted:
        case What::TextDeleted:
            NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
            break;
        case What::NameChanged:
            NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
            break;
        case What::StateChanged:
            // Showing has a pair of events of its own, chosen by whether the state went on or off.
            // Checked and Enabled share the general one, after which the client asks get_accState;
            // other states raise nothing here.
            if (notification.state == State::Showing) {
                NotifyWinEvent(notification.on ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, hwnd,
                               OBJID_CLIENT, CHILDID_SELF);
            } else if (notification.state == State::Checked ||
                       notification.state == State::Enabled) {
                NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
            }
            break;
        case What::BoundsChanged:
            NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
            break;
        // The system tells of focus, of windows made and gone, and of the selection and caret of
        // its own edit control; the report's message box is the system's own, and accessible.
        case What::CaretMoved:
        case What::SelectionChanged:
        case What::FocusLost:
        case What::FocusGained:
        case What::ChildAdded:
        case What::ChildRemoved:
        case What::Alert:
        case What::Announcement:
            break;
    }
}

}  // namespace forms::win32
