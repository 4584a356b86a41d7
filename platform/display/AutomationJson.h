// A small JSON reader and writer for the automation protocol: one object
// per line, texts in UTF-8. Objects keep their members in order.
#ifndef QUILLON_AUTOMATION_JSON_H
#define QUILLON_AUTOMATION_JSON_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pm::json {

class Value {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : type_(Type::Bool), bool_(b) {}
    Value(double d) : type_(Type::Number), number_(d) {}
    Value(int i) : type_(Type::Number), number_(i) {}
    Value(long i) : type_(Type::Number), number_(double(i)) {}
    Value(long long i) : type_(Type::Number), number_(double(i)) {}
    Value(unsigned long i) : type_(Type::Number), number_(double(i)) {}
    Value(unsigned long long i) : type_(Type::Number), number_(double(i)) {}
    Value(unsigned i) : type_(Type::Number), number_(i) {}
    Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
    Value(const char* s) : type_(Type::String), string_(s) {}

    static Value array() { Value v; v.type_ = Type::Array; return v; }
    static Value object() { Value v; v.type_ = Type::Object; return v; }

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    bool asBool() const { return bool_; }
    double asNumber() const { return number_; }
    const std::string& asString() const { return string_; }

    // Array items, or object member values (keys() gives their names).
    const std::vector<Value>& items() const { return items_; }
    const std::vector<std::string>& keys() const { return keys_; }
    size_t size() const { return items_.size(); }

    // Object member by name (the last one when a name repeats), or null.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }
    // Sets an object member, replacing one of the same name.
    Value& set(std::string_view key, Value v);
    // Adds an object member as it comes, without looking for its name.
    Value& append(std::string_view key, Value v);
    Value& push(Value v);

    std::string dump() const;
    void dumpTo(std::string& out) const;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<std::string> keys_;
    std::vector<Value> items_;
};

// Parses one JSON text (surrounding white space allowed). On failure
// returns false and sets error to a short reason with the byte offset.
// Nesting deeper than maxDepth and invalid UTF-8 are errors.
bool parse(std::string_view text, Value& out, std::string& error, int maxDepth = 64);

// The text as a JSON string literal; bytes that are not valid UTF-8
// become U+FFFD so the line stays valid JSON.
std::string quote(std::string_view utf8);
void quoteTo(std::string& out, std::string_view utf8);

// Numbers as JSON writes them: integers without a fraction, others with
// enough digits to read back the same double; NaN and infinities as null.
void numberTo(std::string& out, double d);

// Whole non-negative integer value that fits in 64 bits (for handles and
// counts); false for anything else.
bool asUnsigned(const Value& v, uint64_t& out);
bool asInteger(const Value& v, int64_t& out);

}  // namespace pm::json

#endif
