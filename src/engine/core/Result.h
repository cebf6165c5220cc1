#pragma once
// What reading something from outside answers (a file, a template, a field, stored settings): the
// value, or what was wrong and where.
#include <cassert>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

/// One problem with something read from outside. The parts that do not apply stay empty (line and
/// column 0 when the position is not known).
struct LoadError {
    std::string file{};
    int line = 0;
    int column = 0;
    std::string objectPath{};
    /// The field, outermost first: "Tower.levels: [2]: range".
    std::string field{};
    std::string message{};

    /// "file:line:column: object/path: field: message", leaving out the parts that are empty (a line
    /// without a column reads "file:line: ...").
    std::string Text() const;
    /// The same problem seen from the place that holds it: Text() becomes
    /// "file: objectPath: field: <Text() before>", again leaving out what is empty.
    LoadError At(std::string_view outerFile, std::string_view outerObjectPath, std::string_view outerField) &&;
    /// At("", "", outerField): a record or list codec naming the entry that failed.
    LoadError In(std::string_view outerField) && { return std::move(*this).At({}, {}, outerField); }
};

/// All the problems one load found; a load that fails has at least one. A scene reports every bad
/// field it meets, so a designer fixes them in one go.
using LoadErrors = std::vector<LoadError>;

namespace result_detail {
std::string JoinLines(const LoadErrors& errors);
}

/// The value of a load, or its errors. `Result<void>` for loads without a value, `Result<T&>` for
/// values that live elsewhere (a cache).
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(LoadError error) : state_(std::in_place_index<1>, LoadErrors{std::move(error)}) {}
    /// `errors` must not be empty.
    Result(LoadErrors errors) : state_(std::in_place_index<1>, std::move(errors)) {
        assert(!std::get<1>(state_).empty());
    }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    /// The first problem (the one a host prints); only when !ok().
    const LoadError& error() const { return std::get<1>(state_).front(); }
    const LoadErrors& errors() const { return std::get<1>(state_); }
    /// Hands the errors on to a result of another type; only when !ok().
    LoadErrors TakeErrors() && { return std::get<1>(std::move(state_)); }
    /// The first problem, moved out; only when !ok().
    LoadError TakeError() && { return std::move(std::get<1>(state_).front()); }
    /// Every problem's Text(), one a line; "" when ok.
    std::string Message() const { return ok() ? std::string() : result_detail::JoinLines(errors()); }

private:
    std::variant<T, LoadErrors> state_;
};

template <typename T>
class [[nodiscard]] Result<T&> {
public:
    Result(T& value) : value_(&value) {}
    Result(LoadError error) : errors_{std::move(error)} {}
    Result(LoadErrors errors) : errors_(std::move(errors)) { assert(!errors_.empty()); }

    bool ok() const { return value_ != nullptr; }
    explicit operator bool() const { return ok(); }
    T& value() const {
        assert(value_);
        return *value_;
    }
    T& operator*() const { return value(); }
    T* operator->() const { return &value(); }

    const LoadError& error() const { return errors_.front(); }
    const LoadErrors& errors() const { return errors_; }
    LoadErrors TakeErrors() && { return std::move(errors_); }
    LoadError TakeError() && { return std::move(errors_.front()); }
    std::string Message() const { return result_detail::JoinLines(errors_); }

private:
    T* value_ = nullptr;
    LoadErrors errors_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    /// Success.
    Result() = default;
    Result(LoadError error) : errors_{std::move(error)} {}
    /// Success when `errors` is empty: loaders collect into a list and hand it over whole.
    Result(LoadErrors errors) : errors_(std::move(errors)) {}

    bool ok() const { return errors_.empty(); }
    explicit operator bool() const { return ok(); }

    const LoadError& error() const { return errors_.front(); }
    const LoadErrors& errors() const { return errors_; }
    LoadErrors TakeErrors() && { return std::move(errors_); }
    LoadError TakeError() && { return std::move(errors_.front()); }
    std::string Message() const { return result_detail::JoinLines(errors_); }

private:
    LoadErrors errors_;
};

}  // namespace engine
