#pragma once
// The unified log (a subsystem and a category per logger; standard error plus syslog, debug lines
// to syslog only) and the plain standard-output lines. Format strings are literals; outside text is
// only ever an argument.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvessa {

enum class LogLevel { debug, info, defaultLevel, error, fault };

class Log {
public:
    Log(std::string subsystem, std::string category);

    template <std::size_t N, class... Args>
    void debug(const char (&format)[N], const Args&... args) const { write(LogLevel::debug, format, args...); }
    template <std::size_t N, class... Args>
    void info(const char (&format)[N], const Args&... args) const { write(LogLevel::info, format, args...); }
    template <std::size_t N, class... Args>
    void notice(const char (&format)[N], const Args&... args) const { write(LogLevel::defaultLevel, format, args...); }
    template <std::size_t N, class... Args>
    void error(const char (&format)[N], const Args&... args) const { write(LogLevel::error, format, args...); }
    template <std::size_t N, class... Args>
    void fault(const char (&format)[N], const Args&... args) const { write(LogLevel::fault, format, args...); }

    // The syslog ident of this program ("orvessa" or "orvessa-virtual-camera").
    static void setIdent(const char* ident);

    // Records every line (level, "[subsystem:category]", message) for as long as it lives; tests only.
    class Capture {
    public:
        using Sink = std::function<void(LogLevel, const std::string& prefix, const std::string& message)>;
        explicit Capture(Sink sink);
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
    };

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    template <class T>
    static auto argument(const T& value) {
        using D = std::decay_t<T>;
        static_assert(std::is_arithmetic_v<D> || std::is_pointer_v<D> || std::is_same_v<D, std::string>,
                      "log arguments are numbers, C strings or std::string");
        if constexpr (std::is_same_v<D, std::string>) return value.c_str();
        else return static_cast<D>(value);
    }

    template <class... Args>
    void write(LogLevel level, const char* format, const Args&... args) const {
        char buffer[1024];
        if constexpr (sizeof...(Args) == 0) {
            emit(level, format);
        } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
            std::snprintf(buffer, sizeof buffer, format, argument(args)...);
#pragma GCC diagnostic pop
            emit(level, buffer);
        }
    }

    void emit(LogLevel level, const char* message) const;

    std::string subsystem_;
    std::string category_;
    std::string prefix_;
};

// The process's default log: subsystem "com.tevandel.Orvessa", category "default".
const Log& defaultLog();

// One line to standard output, byte for byte, flushed at once (the lines the system prints).
void printLine(std::string_view line);

} // namespace orvessa
