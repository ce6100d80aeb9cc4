// Expansion of parameterized terminfo strings: a stack machine read left to right. Conditionals
// skip forward to their %e or %; so nothing is ever read twice.
#include "terminfo/terminfo_params.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vellumix::terminfo {
namespace {

constexpr int kMaxParams = 9;
constexpr int kVariables = 26;  // %Pa..%Pz and %PA..%PZ each
constexpr int kMaxField = 64;   // width and precision beyond this are not a terminal's

class Machine {
 public:
  Machine(std::string_view cap, std::span<const int> params) : cap_(cap) {
    for (std::size_t i = 0; i < params.size() && i < params_.size(); ++i) params_[i] = params[i];
  }

  std::optional<std::string> Run() {
    while (pos_ < cap_.size()) {
      const char c = cap_[pos_++];
      if (c != '%') {
        out_ += c;
      } else if (!Operator()) {
        return std::nullopt;
      }
      if (out_.size() > kMaxExpansion) return std::nullopt;
    }
    return out_;
  }

 private:
  int Pop() {
    if (stack_.empty()) return 0;
    const int v = stack_.back();
    stack_.pop_back();
    return v;
  }
  void Push(int v) { stack_.push_back(v); }
  bool AtEnd() const { return pos_ >= cap_.size(); }

  // One operator, after its '%'. False when it is malformed or not supported.
  bool Operator() {
    if (AtEnd()) return false;
    const char op = cap_[pos_++];
    switch (op) {
      case '%':
        out_ += '%';
        return true;
      case 'c':
        out_ += static_cast<char>(Pop());
        return true;
      case 'p': {
        if (AtEnd() || cap_[pos_] < '1' || cap_[pos_] > '0' + kMaxParams) return false;
        Push(params_[cap_[pos_++] - '1']);
        return true;
      }
      case 'P':
      case 'g': {
        int* var = Variable();
        if (var == nullptr) return false;
        if (op == 'P') {
          *var = Pop();
        } else {
          Push(*var);
        }
        return true;
      }
      case '\'':  // %'c': a character constant
        if (pos_ + 2 > cap_.size() || cap_[pos_ + 1] != '\'') return false;
        Push(static_cast<unsigned char>(cap_[pos_]));
        pos_ += 2;
        return true;
      case '{':
        return Constant();
      case 'i':
        ++params_[0];
        ++params_[1];
        return true;
      case '?':
      case ';':
        return true;
      case 't':
        if (Pop() == 0) SkipTo(/*stop_at_else=*/true);
        return true;
      case 'e':  // reached at the end of a then-part: the rest of the conditional is skipped
        SkipTo(/*stop_at_else=*/false);
        return true;
      case '!':
        Push(!Pop());
        return true;
      case '~':
        Push(~Pop());
        return true;
      default:
        break;
    }
    if (Binary(op)) return true;
    --pos_;
    return Format();
  }

  // The variable named after %P or %g.
  int* Variable() {
    if (AtEnd()) return nullptr;
    const char name = cap_[pos_++];
    if (name >= 'a' && name <= 'z') return &dynamic_[name - 'a'];
    if (name >= 'A' && name <= 'Z') return &static_[name - 'A'];
    return nullptr;
  }

  // %{n}: a decimal constant.
  bool Constant() {
    std::int64_t v = 0;
    bool any = false;
    while (!AtEnd() && cap_[pos_] >= '0' && cap_[pos_] <= '9') {
      v = std::min<std::int64_t>(v * 10 + (cap_[pos_++] - '0'), INT32_MAX);
      any = true;
    }
    if (!any || AtEnd() || cap_[pos_++] != '}') return false;
    Push(static_cast<int>(v));
    return true;
  }

  // The binary operators: the second operand is on top of the stack. Arithmetic wraps as
  // unsigned arithmetic does, so no operand can overflow; division by zero gives 0.
  bool Binary(char op) {
    constexpr const char* kOps = "+-*/m&|^=<>AO";
    if (std::string_view(kOps).find(op) == std::string_view::npos) return false;
    const int b = Pop();
    const int a = Pop();
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    std::uint32_t r = 0;
    switch (op) {
      case '+':
        r = ua + ub;
        break;
      case '-':
        r = ua - ub;
        break;
      case '*':
        r = ua * ub;
        break;
      case '/':
        r = (b == 0 || (a == INT32_MIN && b == -1)) ? 0u : static_cast<std::uint32_t>(a / b);
        break;
      case 'm':
        r = (b == 0 || (a == INT32_MIN && b == -1)) ? 0u : static_cast<std::uint32_t>(a % b);
        break;
      case '&':
        r = ua & ub;
        break;
      case '|':
        r = ua | ub;
        break;
      case '^':
        r = ua ^ ub;
        break;
      case '=':
        r = a == b;
        break;
      case '<':
        r = a < b;
        break;
      case '>':
        r = a > b;
        break;
      case 'A':
        r = a != 0 && b != 0;
        break;
      case 'O':
        r = a != 0 || b != 0;
        break;
    }
    Push(static_cast<int>(r));
    return true;
  }

  // %[[:]flags][width[.precision]]conversion: one number popped and printed.
  bool Format() {
    std::string directive = "%";
    if (!AtEnd() && cap_[pos_] == ':') ++pos_;  // lets '-' and '+' be flags, not operators
    while (!AtEnd() && std::string_view("-+# 0").find(cap_[pos_]) != std::string_view::npos)
      directive += cap_[pos_++];
    if (!Field(directive)) return false;
    if (!AtEnd() && cap_[pos_] == '.') {
      directive += cap_[pos_++];
      if (!Field(directive)) return false;
    }
    if (AtEnd()) return false;
    const char conv = cap_[pos_++];
    if (std::string_view("doxX").find(conv) == std::string_view::npos) return false;
    directive += conv;
    char buf[2 * kMaxField + 16];
    const int v = Pop();
    const int n = conv == 'd'
                      ? std::snprintf(buf, sizeof buf, directive.c_str(), v)
                      : std::snprintf(buf, sizeof buf, directive.c_str(), static_cast<unsigned>(v));
    if (n < 0) return false;
    out_.append(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
    return true;
  }
  // A width or precision: digits, at most kMaxField.
  bool Field(std::string& directive) {
    int v = 0;
    bool any = false;
    while (!AtEnd() && cap_[pos_] >= '0' && cap_[pos_] <= '9') {
      v = v * 10 + (cap_[pos_++] - '0');
      if (v > kMaxField) return false;
      any = true;
    }
    if (any) directive += std::to_string(v);
    return true;
  }

  // Skips forward past the %e (when `stop_at_else`) or %; that ends the current part of a
  // conditional, stepping over nested conditionals and over constants, whose text may hold '%'.
  void SkipTo(bool stop_at_else) {
    int depth = 0;
    while (pos_ < cap_.size()) {
      if (cap_[pos_++] != '%' || AtEnd()) continue;
      const char op = cap_[pos_++];
      if (op == '\'') {
        pos_ = std::min(cap_.size(), pos_ + 2);
      } else if (op == '{') {
        while (!AtEnd() && cap_[pos_++] != '}') {
        }
      } else if (op == '?') {
        ++depth;
      } else if (op == ';') {
        if (depth-- == 0) return;
      } else if (op == 'e' && depth == 0 && stop_at_else) {
        return;
      }
    }
  }

  std::string_view cap_;
  std::size_t pos_ = 0;
  std::array<int, kMaxParams> params_{};
  std::array<int, kVariables> dynamic_{};
  std::array<int, kVariables> static_{};
  std::vector<int> stack_;
  std::string out_;
};

}  // namespace

std::optional<std::string> ExpandParams(std::string_view cap, std::span<const int> params) {
  return Machine(cap, params).Run();
}

namespace {

// A padding mark at the front of `s`: $<, the delay, its flags, >.
struct PadMark {
  std::size_t length = 0;  // 0: `s` does not start with a well-formed mark
  long tenths_ms = 0;      // the delay in tenths of a millisecond
  bool mandatory = false;  // '/'
};

PadMark ReadPadMark(std::string_view s) {
  constexpr std::string_view kOpen = "$<";
  constexpr long kMaxTenths = 1000000;  // 100 s: past any delay, and far from overflow
  PadMark m;
  if (!s.starts_with(kOpen)) return m;
  std::size_t i = kOpen.size();
  const auto digit = [&s, &i] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  bool any = false;
  long whole = 0;
  while (digit()) {
    whole = std::min(kMaxTenths, whole * 10 + (s[i++] - '0'));
    any = true;
  }
  long tenths = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digit()) {
      tenths = s[i++] - '0';
      any = true;
    }
    if (digit()) return m;  // more than one decimal
  }
  if (!any) return m;
  for (; i < s.size() && (s[i] == '*' || s[i] == '/'); ++i)
    if (s[i] == '/') m.mandatory = true;
  if (i == s.size() || s[i] != '>') return m;
  m.length = i + 1;
  m.tenths_ms = std::min(kMaxTenths, whole * 10 + tenths);
  return m;
}

}  // namespace

std::string Pad(std::string_view cap, const Padding& padding) {
  constexpr long kBitsPerChar = 10;  // a start bit, eight data bits, a stop bit
  constexpr long kTenthsPerSecond = 10000;
  const bool can_pad = padding.line_speed > 0 && !padding.no_pad_char;
  const bool advisory_too =
      !padding.padding_baud_rate || padding.line_speed >= *padding.padding_baud_rate;
  std::string out;
  std::size_t padded = 0;
  for (std::size_t i = 0; i < cap.size();) {
    const PadMark m = ReadPadMark(cap.substr(i));
    if (m.length == 0) {
      out += cap[i++];
      continue;
    }
    i += m.length;
    if (!can_pad || !(m.mandatory || advisory_too)) continue;
    // Characters a second, times the delay: rounded up, so that the delay is at least as long.
    const long long bits = static_cast<long long>(padding.line_speed) * m.tenths_ms;
    const long long chars =
        (bits + kBitsPerChar * kTenthsPerSecond - 1) / (kBitsPerChar * kTenthsPerSecond);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(chars), kMaxPadBytes - padded);
    out.append(n, padding.pad_char);
    padded += n;
  }
  return out;
}

}  // namespace vellumix::terminfo
