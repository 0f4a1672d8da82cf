// Core Audio endpoints, the policy-configuration object, endpoint property
// stores and PlaySound. Every COM pointer, id string and PROPVARIANT lives in
// an owner that releases it once.
#include <windows.h>
// after windows.h
#include <mmdeviceapi.h>
#include <mmsystem.h>
#include <propidl.h>

#include <mutex>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

// Our own copies of the ids, so nothing depends on how the SDK headers define them.
constexpr CLSID kMMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr IID kIMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr PROPERTYKEY kFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}},
                                       14};
constexpr PROPERTYKEY kDisableSysFx = {{0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}},
                                       5};

// The policy-configuration object is not documented by Microsoft. This is the
// layout of its IPolicyConfig interface (IID f8679f50-850a-41cf-9c72-430f290290c8)
// as Windows 7, 8, 8.1, 10 and 11 ship it: the methods below, in this order,
// after IUnknown. Only SetDefaultEndpoint and SetEndpointVisibility are called;
// the others are declared so those two sit in their vtable slots. An older or
// newer Windows that lacks this IID refuses the QueryInterface, and the calls
// then fail softly.
constexpr CLSID kPolicyConfigClient = {0x870AF99C, 0x171D, 0x4F9E, {0xAF, 0x0D, 0xE6, 0x3D, 0xF4, 0x0C, 0x2B, 0xC9}};
constexpr IID kIPolicyConfig = {0xF8679F50, 0x850A, 0x41CF, {0x9C, 0x72, 0x43, 0x0F, 0x29, 0x02, 0x90, 0xC8}};

struct IPolicyConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetMixFormat(PCWSTR, WAVEFORMATEX**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceFormat(PCWSTR, INT, WAVEFORMATEX**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetDeviceFormat(PCWSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDeviceFormat(PCWSTR, WAVEFORMATEX*, WAVEFORMATEX*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProcessingPeriod(PCWSTR, INT, PINT64, PINT64) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProcessingPeriod(PCWSTR, PINT64) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShareMode(PCWSTR, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShareMode(PCWSTR, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR, const PROPERTYKEY&, PROPVARIANT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR, const PROPERTYKEY&, PROPVARIANT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(PCWSTR, ERole) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR, INT) = 0;
};

// One COM interface pointer, released once.
template <typename T>
using Com = ComRef<T>;

// A string the callee allocated with CoTaskMemAlloc.
class TaskMemText {
public:
    ~TaskMemText() { CoTaskMemFree(p_); }
    TaskMemText() = default;
    TaskMemText(const TaskMemText&) = delete;
    TaskMemText& operator=(const TaskMemText&) = delete;
    LPWSTR* put() { return &p_; }
    std::string utf8() const { return p_ ? toUtf8(p_) : std::string(); }

private:
    LPWSTR p_ = nullptr;
};

class PropVariant {
public:
    PropVariant() { PropVariantInit(&v_); }
    ~PropVariant() { PropVariantClear(&v_); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;
    PROPVARIANT* get() { return &v_; }
    const PROPVARIANT& operator*() const { return v_; }

private:
    PROPVARIANT v_;
};

EDataFlow flowOf(AudioFlow f) {
    return f == AudioFlow::Playback ? eRender : eCapture;
}

ERole roleOf(AudioRole r) {
    return r == AudioRole::Console ? eConsole : r == AudioRole::Multimedia ? eMultimedia : eCommunications;
}

bool enumerator(Com<IMMDeviceEnumerator>& out) {
    return SUCCEEDED(CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIMMDeviceEnumerator, out.putVoid()));
}

bool policy(Com<IPolicyConfig>& out) {
    Com<IUnknown> object;
    if (FAILED(CoCreateInstance(kPolicyConfigClient, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid())))
        return false;
    return SUCCEEDED(object->QueryInterface(kIPolicyConfig, out.putVoid()));
}

bool device(const std::string& id, Com<IMMDevice>& out) {
    const auto wide = toWide(id);
    Com<IMMDeviceEnumerator> e;
    return wide && !wide->empty() && enumerator(e) && SUCCEEDED(e->GetDevice(wide->c_str(), out.put()));
}

class Win32Audio final : public Audio {
public:
    std::optional<std::vector<AudioEndpoint>> activeEndpoints(AudioFlow flow) override {
        Com<IMMDeviceEnumerator> e;
        if (!enumerator(e)) return std::nullopt;
        Com<IMMDeviceCollection> list;
        if (FAILED(e->EnumAudioEndpoints(flowOf(flow), DEVICE_STATE_ACTIVE, list.put()))) return std::nullopt;
        UINT count = 0;
        if (FAILED(list->GetCount(&count))) return std::nullopt;
        std::vector<AudioEndpoint> out;
        for (UINT i = 0; i < count; ++i) {
            Com<IMMDevice> d;
            TaskMemText id;
            if (FAILED(list->Item(i, d.put())) || FAILED(d->GetId(id.put()))) continue;
            AudioEndpoint ep{id.utf8(), {}};
            Com<IPropertyStore> props;
            PropVariant name;
            if (SUCCEEDED(d->OpenPropertyStore(STGM_READ, props.put())) &&
                SUCCEEDED(props->GetValue(kFriendlyName, name.get())) && (*name).vt == VT_LPWSTR && (*name).pwszVal)
                ep.name = toUtf8((*name).pwszVal);
            out.push_back(std::move(ep));
        }
        return out;
    }

    std::string defaultEndpoint(AudioFlow flow, AudioRole role) override {
        Com<IMMDeviceEnumerator> e;
        Com<IMMDevice> d;
        TaskMemText id;
        if (!enumerator(e) || FAILED(e->GetDefaultAudioEndpoint(flowOf(flow), roleOf(role), d.put())) ||
            FAILED(d->GetId(id.put())))
            return {};
        return id.utf8();
    }

    bool setDefaultEndpoint(const std::string& id, AudioRole role) override {
        const auto wide = toWide(id);
        Com<IPolicyConfig> p;
        return wide && policy(p) && SUCCEEDED(p->SetDefaultEndpoint(wide->c_str(), roleOf(role)));
    }

    bool setEndpointVisibility(const std::string& id, bool visible) override {
        const auto wide = toWide(id);
        Com<IPolicyConfig> p;
        return wide && policy(p) && SUCCEEDED(p->SetEndpointVisibility(wide->c_str(), visible ? 1 : 0));
    }

    std::optional<uint32_t> disableSysFx(const std::string& id) override {
        Com<IMMDevice> d;
        Com<IPropertyStore> props;
        PropVariant v;
        if (!device(id, d) || FAILED(d->OpenPropertyStore(STGM_READ, props.put())) ||
            FAILED(props->GetValue(kDisableSysFx, v.get())))
            return std::nullopt;
        if ((*v).vt == VT_UI4) return static_cast<uint32_t>((*v).ulVal);
        if ((*v).vt == VT_BOOL) return (*v).boolVal != VARIANT_FALSE ? 1u : 0u;
        return std::nullopt;
    }

    bool setDisableSysFx(const std::string& id, bool on) override {
        Com<IMMDevice> d;
        Com<IPropertyStore> props;
        if (!device(id, d) || FAILED(d->OpenPropertyStore(STGM_READWRITE, props.put()))) return false;
        PropVariant v;
        v.get()->vt = VT_UI4;
        v.get()->ulVal = on ? 1 : 0;
        return SUCCEEDED(props->SetValue(kDisableSysFx, *v)) && SUCCEEDED(props->Commit());
    }

    bool playSoundFile(const std::string& path) override {
        const auto wide = toWidePath(path);
        if (!wide) return false;
        std::lock_guard lock(mutex_);
        return PlaySoundW(wide->c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
    }

    bool playSoundMemory(const std::string& wav) override {
        // PlaySound's asynchronous start cannot tell bad bytes from good ones.
        if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return false;
        std::lock_guard lock(mutex_);
        // The bytes must outlive the asynchronous playback: the sound before is
        // stopped first, then its buffer is replaced.
        PlaySoundW(nullptr, nullptr, 0);
        playing_ = wav;
        return PlaySoundW(reinterpret_cast<LPCWSTR>(playing_.data()), nullptr,
                          SND_MEMORY | SND_ASYNC | SND_NODEFAULT) != FALSE;
    }

    ~Win32Audio() override {
        std::lock_guard lock(mutex_);
        PlaySoundW(nullptr, nullptr, 0);
    }

private:
    std::mutex mutex_;
    std::string playing_;
};

}  // namespace

std::unique_ptr<Audio> makeAudio() {
    return std::make_unique<Win32Audio>();
}

}  // namespace rgw::platform::win32
