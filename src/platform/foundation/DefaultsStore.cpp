#include "DefaultsStore.h"

#include "AtomicFile.h"
#include "Base64.h"
#include "UserFolders.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvessa {
namespace {
using json = nlohmann::json;

bool equalsIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A whole text as a finite number, else nothing.
std::optional<double> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    if (begin < end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string shortestText(double value) {
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

std::optional<double> finiteNumber(const json& j) {
    if (!j.is_number()) return std::nullopt;
    const double value = j.get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<ArchivedRect> rectFromJson(const json& j) {
    if (!j.is_array() || j.size() != 4) return std::nullopt;
    double c[4];
    for (int i = 0; i < 4; ++i) {
        auto n = finiteNumber(j[i]);
        if (!n) return std::nullopt;
        c[i] = *n;
    }
    return ArchivedRect{c[0], c[1], c[2], c[3]};
}

std::optional<DefaultsValue> fromJson(const json& j);

std::optional<DefaultsValue> taggedFromJson(const json& object) {
    if (object.size() != 1) return std::nullopt;
    const auto member = object.begin();
    const std::string& tag = member.key();
    const json& body = member.value();
    if (tag == "$data") {
        if (!body.is_string()) return std::nullopt;
        auto bytes = base64::decode(body.get_ref<const std::string&>());
        if (!bytes) return std::nullopt;
        return DefaultsValue(std::move(*bytes));
    }
    if (tag == "$dict") {
        if (!body.is_object()) return std::nullopt;
        DefaultsDictionary dictionary;
        for (const auto& [key, member] : body.items()) {
            auto value = fromJson(member);
            if (!value) return std::nullopt;
            dictionary.emplace(key, std::move(*value));
        }
        return DefaultsValue(std::move(dictionary));
    }
    if (tag == "$color") {
        if (!body.is_object() || body.size() != 5 || !body.contains("space") || body["space"] != "sRGB") return std::nullopt;
        double c[4];
        const char* names[] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; ++i) {
            if (!body.contains(names[i])) return std::nullopt;
            auto n = finiteNumber(body[names[i]]);
            if (!n) return std::nullopt;
            c[i] = *n;
        }
        return DefaultsValue(ArchivedColor{c[0], c[1], c[2], c[3]});
    }
    if (tag == "$rect") {
        auto rect = rectFromJson(body);
        if (!rect) return std::nullopt;
        return DefaultsValue(*rect);
    }
    if (tag == "$rectMap") {
        if (!body.is_object()) return std::nullopt;
        ArchivedRectMap map;
        for (const auto& [key, member] : body.items()) {
            auto rect = rectFromJson(member);
            if (!rect) return std::nullopt;
            map.emplace(key, *rect);
        }
        return DefaultsValue(std::move(map));
    }
    return std::nullopt;
}

std::optional<DefaultsValue> fromJson(const json& j) {
    switch (j.type()) {
    case json::value_t::boolean: return DefaultsValue(j.get<bool>());
    case json::value_t::number_integer: return DefaultsValue(j.get<std::int64_t>());
    case json::value_t::number_unsigned: {
        const auto value = j.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return DefaultsValue(static_cast<std::int64_t>(value));
        return DefaultsValue(static_cast<double>(value));
    }
    case json::value_t::number_float: {
        auto value = finiteNumber(j);
        if (!value) return std::nullopt;
        return DefaultsValue(*value);
    }
    case json::value_t::string: return DefaultsValue(j.get<std::string>());
    case json::value_t::array: {
        DefaultsArray array;
        for (const auto& element : j) {
            auto value = fromJson(element);
            if (!value) return std::nullopt;
            array.push_back(std::move(*value));
        }
        return DefaultsValue(std::move(array));
    }
    case json::value_t::object: return taggedFromJson(j);
    default: return std::nullopt;
    }
}

json rectJson(const ArchivedRect& r) { return json::array({r.x, r.y, r.width, r.height}); }

bool finiteRect(const ArchivedRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Nothing for a value that must not be written (a non-finite number anywhere inside).
std::optional<json> toJson(const DefaultsValue& value) {
    struct Visitor {
        std::optional<json> operator()(bool v) const { return json(v); }
        std::optional<json> operator()(std::int64_t v) const { return json(v); }
        std::optional<json> operator()(double v) const {
            if (!std::isfinite(v)) return std::nullopt;
            if (std::trunc(v) == v && std::fabs(v) < 9007199254740992.0) return json(static_cast<std::int64_t>(v));
            return json(v);
        }
        std::optional<json> operator()(const std::string& v) const { return json(v); }
        std::optional<json> operator()(const DefaultsData& v) const { return json{{"$data", base64::encode(v)}}; }
        std::optional<json> operator()(const DefaultsArray& v) const {
            json array = json::array();
            for (const auto& element : v) {
                auto encoded = toJson(element);
                if (!encoded) return std::nullopt;
                array.push_back(std::move(*encoded));
            }
            return array;
        }
        std::optional<json> operator()(const DefaultsDictionary& v) const {
            json object = json::object();
            for (const auto& [key, element] : v) {
                auto encoded = toJson(element);
                if (!encoded) return std::nullopt;
                object[key] = std::move(*encoded);
            }
            return json{{"$dict", std::move(object)}};
        }
        std::optional<json> operator()(const ArchivedColor& c) const {
            if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) return std::nullopt;
            return json{{"$color", {{"space", "sRGB"}, {"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}}}};
        }
        std::optional<json> operator()(const ArchivedRect& r) const {
            if (!finiteRect(r)) return std::nullopt;
            return json{{"$rect", rectJson(r)}};
        }
        std::optional<json> operator()(const ArchivedRectMap& m) const {
            json object = json::object();
            for (const auto& [key, rect] : m) {
                if (!finiteRect(rect)) return std::nullopt;
                object[key] = rectJson(rect);
            }
            return json{{"$rectMap", std::move(object)}};
        }
    };
    return std::visit(Visitor{}, value.storage());
}

void warn(const std::string& line) {
    std::fprintf(stderr, "orvessa: %s\n", line.c_str());
    std::fflush(stderr);
}
} // namespace

bool DefaultsValue::operator==(const DefaultsValue& other) const { return storage_ == other.storage_; }

std::optional<bool> DefaultsValue::asBool() const {
    if (const auto* flag = get<bool>()) return *flag;
    if (const auto* integer = get<std::int64_t>()) return *integer != 0;
    if (const auto* real = get<double>()) return *real != 0;
    if (const auto* text = get<std::string>()) {
        if (equalsIgnoringCase(*text, "yes") || equalsIgnoringCase(*text, "true")) return true;
        auto number = parseNumber(*text);
        return number && std::trunc(*number) != 0;
    }
    return std::nullopt;
}

std::optional<std::int64_t> DefaultsValue::asInteger() const {
    if (const auto* flag = get<bool>()) return *flag ? 1 : 0;
    if (const auto* integer = get<std::int64_t>()) return *integer;
    std::optional<double> real;
    if (const auto* number = get<double>()) real = *number;
    else if (const auto* text = get<std::string>()) real = parseNumber(*text);
    if (!real || !std::isfinite(*real)) return std::nullopt;
    return exactInteger<std::int64_t>(DefaultsValue(std::trunc(*real)));
}

std::optional<double> DefaultsValue::asDouble() const {
    if (const auto* flag = get<bool>()) return *flag ? 1.0 : 0.0;
    if (const auto* integer = get<std::int64_t>()) return static_cast<double>(*integer);
    if (const auto* real = get<double>()) return std::isfinite(*real) ? std::optional<double>(*real) : std::nullopt;
    if (const auto* text = get<std::string>()) return parseNumber(*text);
    return std::nullopt;
}

std::optional<std::string> DefaultsValue::asString() const {
    if (const auto* text = get<std::string>()) return *text;
    if (const auto* integer = get<std::int64_t>()) return std::to_string(*integer);
    if (const auto* real = get<double>()) return shortestText(*real);
    if (const auto* flag = get<bool>()) return std::string(*flag ? "1" : "0");
    return std::nullopt;
}


std::filesystem::path DefaultsStore::defaultPath() { return userConfigHome() / "orvessa" / "defaults.json"; }

DefaultsStore& DefaultsStore::shared() {
    static DefaultsStore store(defaultPath());
    return store;
}

DefaultsStore::DefaultsStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

std::string DefaultsStore::encode(const DefaultsDictionary& values) {
    json object = json::object();
    for (const auto& [key, value] : values)
        if (auto encoded = toJson(value)) object[key] = std::move(*encoded);
    json document = {{"$format", 1}, {"values", std::move(object)}};
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<DefaultsDictionary> DefaultsStore::decode(const std::string& text) {
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    auto format = document.find("$format");
    if (format == document.end() || !format->is_number_integer() || format->get<std::int64_t>() != 1) return std::nullopt;
    auto values = document.find("values");
    if (values == document.end() || !values->is_object()) return std::nullopt;
    DefaultsDictionary result;
    for (const auto& [key, member] : values->items())
        if (auto value = fromJson(member)) result.emplace(key, std::move(*value));
    return result;
}

void DefaultsStore::load() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        if (errno != ENOENT) warn("cannot read settings " + file_.string() + ": " + std::strerror(errno) + "; starting from defaults");
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto decoded = decode(buffer.str());
    if (decoded) {
        values_ = std::move(*decoded);
        return;
    }
    auto aside = file_;
    aside += ".bad";
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    warn("settings file " + file_.string() + " is damaged; moved to " + aside.string() + ", starting from defaults");
}

void DefaultsStore::registerDefaults(const DefaultsDictionary& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
}

std::optional<DefaultsValue> DefaultsStore::lookup(const std::string& key) const {
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

std::optional<DefaultsValue> DefaultsStore::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return lookup(key);
}

bool DefaultsStore::hasPersistentValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.count(key) != 0;
}

std::vector<std::string> DefaultsStore::persistentKeys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

bool DefaultsStore::boolForKey(const std::string& key) const {
    auto value = object(key);
    return value ? value->asBool().value_or(false) : false;
}

double DefaultsStore::doubleForKey(const std::string& key) const { return doubleValue(key).value_or(0.0); }

std::int64_t DefaultsStore::integerForKey(const std::string& key) const { return integerValue(key).value_or(0); }

std::optional<std::int64_t> DefaultsStore::integerValue(const std::string& key) const {
    auto value = object(key);
    return value ? value->asInteger() : std::nullopt;
}

std::optional<double> DefaultsStore::doubleValue(const std::string& key) const {
    auto value = object(key);
    return value ? value->asDouble() : std::nullopt;
}

std::optional<std::string> DefaultsStore::stringForKey(const std::string& key) const {
    auto value = object(key);
    if (!value || !(value->is<std::string>() || value->isNumber())) return std::nullopt;
    return value->asString();
}

namespace {
template <class T>
std::optional<T> typed(const std::optional<DefaultsValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* typedValue = value->get<T>()) return *typedValue;
    return std::nullopt;
}
} // namespace

std::optional<DefaultsData> DefaultsStore::dataForKey(const std::string& key) const { return typed<DefaultsData>(object(key)); }
std::optional<DefaultsArray> DefaultsStore::arrayForKey(const std::string& key) const { return typed<DefaultsArray>(object(key)); }
std::optional<DefaultsDictionary> DefaultsStore::dictionaryForKey(const std::string& key) const {
    return typed<DefaultsDictionary>(object(key));
}
std::optional<ArchivedColor> DefaultsStore::colorForKey(const std::string& key) const { return typed<ArchivedColor>(object(key)); }
std::optional<ArchivedRect> DefaultsStore::rectForKey(const std::string& key) const { return typed<ArchivedRect>(object(key)); }
std::optional<ArchivedRectMap> DefaultsStore::rectMapForKey(const std::string& key) const {
    return typed<ArchivedRectMap>(object(key));
}

void DefaultsStore::set(const std::string& key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(key, std::move(value));
    changed();
}

void DefaultsStore::removeObject(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key)) changed();
}

void DefaultsStore::clearAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    save();
}

void DefaultsStore::changed() {
    if (batchDepth_ > 0) dirty_ = true;
    else save();
}

DefaultsStore::Batch::Batch(DefaultsStore& store) : store_(store) {
    std::lock_guard lock(store_.mutex_);
    ++store_.batchDepth_;
}

DefaultsStore::Batch::~Batch() {
    std::lock_guard lock(store_.mutex_);
    if (--store_.batchDepth_ == 0 && store_.dirty_) store_.save();
}

bool DefaultsStore::lastSaveSucceeded() const {
    std::lock_guard lock(mutex_);
    return lastSaveOk_;
}

void DefaultsStore::setFailBeforeRename(std::function<bool()> fault) {
    std::lock_guard lock(mutex_);
    failBeforeRename_ = std::move(fault);
}

void DefaultsStore::save() {
    dirty_ = false;
    std::string error;
    const auto folder = file_.parent_path();
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        // Parents first (with the usual mode), then our own folder private.
        std::error_code ec;
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) error = std::string("create folder: ") + std::strerror(errno);
    }
    if (error.empty()) error = AtomicFile::write(file_, encode(values_), 0600, failBeforeRename_);
    if (!error.empty()) {
        if (lastSaveOk_) warn("cannot save settings to " + file_.string() + " (" + error + "); changes are kept until quit");
        lastSaveOk_ = false;
        return;
    }
    lastSaveOk_ = true;
}

} // namespace orvessa
