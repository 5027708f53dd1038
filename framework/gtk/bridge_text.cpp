// A script message's string as UTF-8. The engine's own conversion (jsc_value_to_string_as_bytes)
// takes a function call a character, which for an install chunk's 2.8 MB of base64 was half of the
// chunk's round trip. Where the engine lends its string's UTF-16 text, a long message is converted
// here instead, ASCII sixteen units at a time; otherwise, and for short messages, the engine converts.
#include "bridge_text.hpp"

#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace weft::gtk {

namespace {

// Below this many UTF-16 units the engine's conversion is as quick as any.
constexpr std::size_t long_message = 16384;

// WebKitGTK's own bridge from its GObject values to the C API: exported for WebKit's use, not
// declared in a public header, so looked up and used only when present.
using ValueOf = JSValueRef (*)(JSCValue*);
using ContextOf = JSGlobalContextRef (*)(JSCContext*);
struct EngineAccess {
    ValueOf value = nullptr;
    ContextOf context = nullptr;
};
const EngineAccess& engine_access() {
    static const EngineAccess access = [] {
        EngineAccess a;
        a.value = reinterpret_cast<ValueOf>(dlsym(RTLD_DEFAULT, "_Z18jscValueGetJSValueP9_JSCValue"));
        a.context = reinterpret_cast<ContextOf>(dlsym(RTLD_DEFAULT, "_Z22jscContextGetJSContextP11_JSCContext"));
        if (!a.value || !a.context) a = {};
        return a;
    }();
    return access;
}

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Copies the leading units of s[0, n) below 0x80 to `out` (when given) as bytes; answers their count.
std::size_t ascii_run(const char16_t* s, std::size_t n, char* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) break;
        if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n && s[i] < 0x80; ++i)
        if (out) out[i] = char(s[i]);
    return i;
}

bool engine_text(JSCValue* message, MessageText& out) {
    const auto& engine = engine_access();
    if (!engine.value) return false;
    JSGlobalContextRef ctx = engine.context(jsc_value_get_context(message));
    JSValueRef value = engine.value(message);
    if (!ctx || !value || !JSValueIsString(ctx, value)) return false;
    JSStringRef string = JSValueToStringCopy(ctx, value, nullptr);
    if (!string) return false;
    const std::size_t n = JSStringGetLength(string);
    if (n < long_message) {
        // The engine's own conversion, as jsc_value_to_string_as_bytes makes it.
        const std::size_t room = JSStringGetMaximumUTF8CStringSize(string);
        std::shared_ptr<char[]> bytes(new char[room]);
        const std::size_t written = JSStringGetUTF8CString(string, bytes.get(), room);
        JSStringRelease(string);
        out.text = std::string_view(bytes.get(), written > 0 ? written - 1 : 0);
        out.hold = std::move(bytes);
        return true;
    }
    const JSChar* units = JSStringGetCharactersPtr(string);
    if (!units) {
        JSStringRelease(string);
        return false;
    }
    const auto* s = reinterpret_cast<const char16_t*>(units);
    // Written as ASCII in one pass; only text with other characters is measured and written again.
    std::shared_ptr<char[]> bytes(new char[n]);
    const std::size_t ascii = ascii_run(s, n, bytes.get());
    std::size_t size = n;
    if (ascii < n) {
        size = ascii + utf8_length(s + ascii, n - ascii);
        std::shared_ptr<char[]> wider(new char[size]);
        std::memcpy(wider.get(), bytes.get(), ascii);
        write_utf8(s + ascii, n - ascii, wider.get() + ascii);
        bytes = std::move(wider);
    }
    JSStringRelease(string);
    out.text = std::string_view(bytes.get(), size);
    out.hold = std::move(bytes);
    return true;
}

}  // namespace

std::size_t utf8_length(const char16_t* s, std::size_t n) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t run = ascii_run(s + i, n - i, nullptr);
        size += run;
        i += run;
        if (i == n) break;
        const char16_t c = s[i++];
        if (c < 0x800) size += 2;
        else if (is_high(c) && i < n && is_low(s[i])) size += 4, ++i;
        else size += 3;  // also a lone surrogate, as U+FFFD
    }
    return size;
}

void write_utf8(const char16_t* s, std::size_t n, char* out) {
    for (std::size_t i = 0; i < n;) {
        const std::size_t run = ascii_run(s + i, n - i, out);
        out += run;
        i += run;
        if (i == n) break;
        char32_t c = s[i++];
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (is_high(char16_t(c)) && i < n && is_low(s[i])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
}

bool message_text(JSCValue* message, MessageText& out) {
    if (!jsc_value_is_string(message)) return false;
    if (engine_text(message, out)) return true;
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const char* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    out.text = std::string_view(raw ? raw : "", size);
    out.hold = std::shared_ptr<const void>(bytes, [](const void* b) { g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(b))); });
    return true;
}

}  // namespace weft::gtk
