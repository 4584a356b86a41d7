// GuiString: the framework's text type. One pointer to a heap block holding
// NUL-terminated 8-bit text, or null. Null and "" are different values.
// Copies are deep; a single object must not be shared between threads.
#ifndef QUILLON_GUI_TEXT_GUISTRING_H
#define QUILLON_GUI_TEXT_GUISTRING_H

#include <cstddef>
#include <cstdint>

class GuiString {
public:
    GuiString() noexcept = default;
    GuiString(const char* text) noexcept;  // NOLINT: plain text converts
    GuiString(const GuiString& other) noexcept;
    GuiString(GuiString&& other) noexcept;
    ~GuiString();

    GuiString& operator=(const char* text) noexcept;
    GuiString& operator=(const GuiString& other) noexcept;
    GuiString& operator=(GuiString&& other) noexcept;

    // The shared empty value, which is null.
    static GuiString empty() noexcept { return GuiString(); }
    // A zero-filled block of n + 1 bytes starting with source's bytes (up to
    // n or its NUL); never null unless the heap is exhausted.
    static GuiString buffer(const char* source, int n) noexcept;
    // Copies a block from malloc and frees it.
    static GuiString adopt(char* block) noexcept;
    static GuiString fromInt(std::int32_t value) noexcept;

    int length() const noexcept;
    unsigned firstChar() const noexcept;
    const char* text() const noexcept { return data_; }
    char* text() noexcept { return data_; }
    bool isNull() const noexcept { return data_ == nullptr; }

    int find(const GuiString& other, int start) const noexcept;
    GuiString mid(int start, int count) const noexcept;
    GuiString left(int count) const noexcept;
    GuiString right(int count) const noexcept;
    GuiString trimmed() const noexcept;
    GuiString upper() const noexcept;

    static GuiString concat(const GuiString& a, const GuiString& b) noexcept;
    static int compare(const GuiString& a, const GuiString& b) noexcept;

    friend GuiString operator+(const GuiString& a, const GuiString& b) noexcept { return concat(a, b); }
    friend GuiString operator+(const GuiString& a, const char* b) noexcept { return concat(a, GuiString(b)); }
    friend GuiString operator+(const char* a, const GuiString& b) noexcept { return concat(GuiString(a), b); }
    friend bool operator==(const GuiString& a, const GuiString& b) noexcept { return compare(a, b) == 0; }
    friend bool operator!=(const GuiString& a, const GuiString& b) noexcept { return compare(a, b) != 0; }
    friend bool operator==(const GuiString& a, const char* b) noexcept { return compare(a, GuiString(b)) == 0; }
    friend bool operator!=(const GuiString& a, const char* b) noexcept { return compare(a, GuiString(b)) != 0; }

private:
    // Takes ownership of a block from malloc.
    static GuiString take(char* block) noexcept;
    static GuiString fromBytes(const char* bytes, std::size_t count) noexcept;

    char* data_ = nullptr;
};

#endif
