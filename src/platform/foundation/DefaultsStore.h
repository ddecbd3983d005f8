#pragma once
// The user-defaults store: typed values under text keys, a registration domain that answers keys
// never written, and one JSON file replaced atomically on every save.
#include <cmath>
#include <cstdint>
#include <limits>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvessa {

using DefaultsData = std::vector<std::uint8_t>;

// A colour as the store archives it: sRGB components in 0…1 (values outside stay as given).
struct ArchivedColor {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const ArchivedColor&) const = default;
};

struct ArchivedRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ArchivedRect&) const = default;
};

using ArchivedRectMap = std::map<std::string, ArchivedRect>;

class DefaultsValue;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

class DefaultsValue {
public:
    using Storage = std::variant<bool, std::int64_t, double, std::string, DefaultsData, DefaultsArray,
                                 DefaultsDictionary, ArchivedColor, ArchivedRect, ArchivedRectMap>;

    DefaultsValue() : storage_(false) {}
    DefaultsValue(bool value) : storage_(value) {}
    DefaultsValue(int value) : storage_(std::int64_t{value}) {}
    DefaultsValue(unsigned value) : storage_(std::int64_t{value}) {}
    DefaultsValue(std::int64_t value) : storage_(value) {}
    DefaultsValue(double value) : storage_(value) {}
    DefaultsValue(const char* value) : storage_(std::string(value)) {}
    DefaultsValue(std::string value) : storage_(std::move(value)) {}
    DefaultsValue(DefaultsData value) : storage_(std::move(value)) {}
    DefaultsValue(DefaultsArray value) : storage_(std::move(value)) {}
    DefaultsValue(DefaultsDictionary value) : storage_(std::move(value)) {}
    DefaultsValue(ArchivedColor value) : storage_(value) {}
    DefaultsValue(ArchivedRect value) : storage_(value) {}
    DefaultsValue(ArchivedRectMap value) : storage_(std::move(value)) {}

    template <class T>
    bool is() const { return std::holds_alternative<T>(storage_); }
    template <class T>
    const T* get() const { return std::get_if<T>(&storage_); }
    bool isNumber() const { return is<std::int64_t>() || is<double>(); }
    const Storage& storage() const { return storage_; }

    bool operator==(const DefaultsValue& other) const;

    // The store's conversions. Absent when the value has no such reading.
    std::optional<bool> asBool() const;         // flag; number ≠ 0; text "YES"/"true" or a non-zero integer
    std::optional<std::int64_t> asInteger() const; // number (finite, truncated, in range); integer text
    std::optional<double> asDouble() const;     // number; flag 0/1; numeric text
    std::optional<std::string> asString() const; // text; a number as its decimal text

private:
    Storage storage_;
};

// A number as the given integer type: finite, integral and within range, else nothing.
template <class T>
std::optional<T> exactInteger(const DefaultsValue& value) {
    long double number; // 64-bit mantissa: exact for every 64-bit integer
    if (const auto* integer = value.get<std::int64_t>()) {
        number = static_cast<long double>(*integer);
    } else if (const auto* real = value.get<double>()) {
        if (!std::isfinite(*real) || std::trunc(*real) != *real) return std::nullopt;
        number = *real;
    } else {
        return std::nullopt;
    }
    if (number < static_cast<long double>(std::numeric_limits<T>::min()) ||
        number > static_cast<long double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(number);
}

class DefaultsStore {
public:
    // The store of this user: ${XDG_CONFIG_HOME:-~/.config}/orvessa/defaults.json.
    static DefaultsStore& shared();
    static std::filesystem::path defaultPath();

    // A store over `file`, read once now. A file that cannot be parsed is moved aside.
    explicit DefaultsStore(std::filesystem::path file);
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    // The registration domain: answers keys with no stored value; never written to the file.
    void registerDefaults(const DefaultsDictionary& defaults);

    // The stored value, else the registered one.
    std::optional<DefaultsValue> object(const std::string& key) const;
    bool hasPersistentValue(const std::string& key) const;
    std::vector<std::string> persistentKeys() const;

    bool boolForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    std::optional<std::int64_t> integerValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<DefaultsData> dataForKey(const std::string& key) const;
    std::optional<DefaultsArray> arrayForKey(const std::string& key) const;
    std::optional<DefaultsDictionary> dictionaryForKey(const std::string& key) const;
    std::optional<ArchivedColor> colorForKey(const std::string& key) const;
    std::optional<ArchivedRect> rectForKey(const std::string& key) const;
    std::optional<ArchivedRectMap> rectMapForKey(const std::string& key) const;

    // Each change is saved at once, or once at the end of the outermost Batch.
    void set(const std::string& key, DefaultsValue value);
    void setBool(const std::string& key, bool value) { set(key, DefaultsValue(value)); }
    void setInteger(const std::string& key, std::int64_t value) { set(key, DefaultsValue(value)); }
    void setDouble(const std::string& key, double value) { set(key, DefaultsValue(value)); }
    void setString(const std::string& key, std::string value) { set(key, DefaultsValue(std::move(value))); }
    void removeObject(const std::string& key);
    // Empties every stored value and writes at once.
    void clearAll();

    class Batch {
    public:
        explicit Batch(DefaultsStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        DefaultsStore& store_;
    };

    const std::filesystem::path& path() const { return file_; }
    // False after a save that failed, until one succeeds.
    bool lastSaveSucceeded() const;
    // Test seam: called after the new file is on disk and before it replaces the old one.
    void setFailBeforeRename(std::function<bool()> fault);

    // The file form of a set of values, and back (malformed values are left out).
    static std::string encode(const DefaultsDictionary& values);
    // Nothing when the text is not a defaults file at all.
    static std::optional<DefaultsDictionary> decode(const std::string& text);

private:
    std::optional<DefaultsValue> lookup(const std::string& key) const; // under mutex_
    void changed(); // under mutex_
    void save();    // under mutex_
    void load();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    DefaultsDictionary values_;
    DefaultsDictionary registered_;
    int batchDepth_ = 0;
    bool dirty_ = false;
    bool lastSaveOk_ = true;
    std::function<bool()> failBeforeRename_;
};

} // namespace orvessa
