#pragma once
// A UUID held as its canonical 36-character upper-case text (8-4-4-4-12 hexadecimal digits).
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

class Uuid {
public:
    // A fresh random (version 4) UUID.
    static Uuid random();
    // Nothing unless the text is 8-4-4-4-12 hexadecimal digits (either case).
    static std::optional<Uuid> parse(std::string_view text);

    const std::string& text() const { return text_; }
    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

private:
    explicit Uuid(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

} // namespace orvessa
