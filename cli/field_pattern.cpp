// A POSIX extended regular expression, parsed into a tree, compiled into an automaton (one
// instruction per character, bracket expression, anchor, branch and jump), and matched by running
// every thread of the automaton side by side, one character of the value at a time. A thread is
// an instruction; two threads on one instruction are one, so that a step costs at most the
// automaton's size, and a match at most that times the value's length, whatever the pattern.
//
// The same matcher on every system the command is built for: the C++ libraries' own differ in
// which patterns they take, in their classes beyond ASCII, and in their time, which for some of
// them is exponential in the value's length on patterns such as ^(a|a)*$.
#include "field_pattern.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "vellumix/cp437.hpp"

namespace vellumix::cli {
namespace {

// RE_DUP_MAX: the largest count of a repetition {M,N}.
constexpr int kMaxRepeat = 255;
// The longest pattern taken, which bounds how deep the parser and the compiler recurse.
constexpr std::size_t kMaxPatternLength = 1000;
// The largest automaton a pattern may compile into: a value of 78 characters then takes at most
// about a million steps to match.
constexpr std::size_t kMaxInstructions = 12000;
constexpr char32_t kReplacement = 0xFFFD;

// --- Characters and their classes ---

enum class Class : std::uint8_t {
  kAlpha,
  kUpper,
  kLower,
  kDigit,
  kXdigit,
  kAlnum,
  kSpace,
  kBlank,
  kPunct,
  kPrint,
  kGraph,
  kCntrl,
};

struct ClassName {
  std::u32string_view name;
  Class c;
};
constexpr ClassName kClassNames[] = {
    {U"alpha", Class::kAlpha}, {U"upper", Class::kUpper},   {U"lower", Class::kLower},
    {U"digit", Class::kDigit}, {U"xdigit", Class::kXdigit}, {U"alnum", Class::kAlnum},
    {U"space", Class::kSpace}, {U"blank", Class::kBlank},   {U"punct", Class::kPunct},
    {U"print", Class::kPrint}, {U"graph", Class::kGraph},   {U"cntrl", Class::kCntrl},
};

// What a character is, for the classes: ASCII by its code; beyond it, by the glyph of code page
// 437 it is (every character of a value is one), as Unicode classes that glyph.
struct Kind {
  bool letter = false;
  bool upper = false;
  bool lower = false;
  bool digit = false;
  bool space = false;
  bool blank = false;
  bool control = false;
  bool printable = false;
};

// The letters of code page 437 beyond ASCII, by byte, as Unicode has them: the accented Latin
// letters, ƒ, the Spanish ones, ª and º, the Greek, ß and µ, and ⁿ; and which of them are
// capitals. ª, º and ⁿ are letters that are neither small nor capital.
bool Cp437IsLetter(int b) {
  return (b >= 128 && b <= 154) || b == 159 || (b >= 160 && b <= 167) || (b >= 224 && b <= 235) ||
         b == 237 || b == 238 || b == 252;
}
bool Cp437IsCapital(int b) {
  static constexpr std::array<std::uint8_t, 13> kCapitals = {128, 142, 143, 144, 146, 153, 154,
                                                             165, 226, 228, 232, 233, 234};
  for (const std::uint8_t c : kCapitals)
    if (c == b) return true;
  return false;
}
constexpr int kOrdinalA = 166;  // ª
constexpr int kOrdinalO = 167;  // º
constexpr int kSuperscriptN = 252;
constexpr int kNoBreakSpace = 255;

Kind KindOf(char32_t c) {
  Kind k;
  if (c < 0x80) {
    k.upper = c >= 'A' && c <= 'Z';
    k.lower = c >= 'a' && c <= 'z';
    k.letter = k.upper || k.lower;
    k.digit = c >= '0' && c <= '9';
    k.blank = c == ' ' || c == '\t';
    k.space = k.blank || (c >= '\n' && c <= '\r');
    k.control = c < 0x20 || c == 0x7F;
    k.printable = !k.control;
    return k;
  }
  k.printable = true;
  const int b = UnicodeToCp437(c);
  if (b < 0) return k;  // no glyph of the screen: no value holds it
  k.letter = Cp437IsLetter(b);
  k.upper = k.letter && Cp437IsCapital(b);
  k.lower = k.letter && !k.upper && b != kOrdinalA && b != kOrdinalO && b != kSuperscriptN;
  k.space = b == kNoBreakSpace;
  return k;
}

bool InClass(char32_t c, Class cls) {
  const Kind k = KindOf(c);
  const bool graph = k.printable && !k.space && c != ' ';
  switch (cls) {
    case Class::kAlpha:
      return k.letter;
    case Class::kUpper:
      return k.upper;
    case Class::kLower:
      return k.lower;
    case Class::kDigit:
      return k.digit;
    case Class::kXdigit:
      return k.digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    case Class::kAlnum:
      return k.letter || k.digit;
    case Class::kSpace:
      return k.space;
    case Class::kBlank:
      return k.blank;
    case Class::kPunct:
      return graph && !k.letter && !k.digit;
    case Class::kPrint:
      return k.printable;
    case Class::kGraph:
      return graph;
    case Class::kCntrl:
      return k.control;
  }
  return false;
}

// A bracket expression: [abc], [^a-z], [[:alpha:]_].
struct Bracket {
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;  // a single character is a range of one
  std::vector<Class> classes;

  bool Holds(char32_t c) const {
    bool in = false;
    for (const auto& [low, high] : ranges) in = in || (c >= low && c <= high);
    for (const Class cls : classes) in = in || InClass(c, cls);
    return in != negated;
  }
};

// --- The tree ---

struct Node {
  enum class Op : std::uint8_t {
    kEmpty,   // matches the empty string: "()", an empty branch
    kChar,    // one character, `ch`
    kAny,     // ".": any character
    kSet,     // a bracket expression, brackets[set]
    kStart,   // "^": at the start of the value
    kEnd,     // "$": at its end
    kConcat,  // kids one after the other
    kAlt,     // one of the kids
    kRepeat,  // kids[0], min to max times (max -1: no limit)
  };
  explicit Node(Op o = Op::kEmpty) : op(o) {}
  Op op;
  char32_t ch = 0;
  std::size_t set = 0;
  int min = 0;
  int max = 0;
  std::vector<Node> kids;
};

// Why a pattern is refused; thrown by the parser, caught by Compile.
struct Refused {
  const char* why;
};

// Recursive descent over the grammar of POSIX extended regular expressions:
//   alternation := branch ("|" branch)*
//   branch      := piece*
//   piece       := atom ("*" | "+" | "?" | "{" M ["," [N]] "}")*
//   atom        := "(" alternation ")" | "." | "^" | "$" | bracket | "\" special | character
// Where POSIX leaves a pattern's meaning to the implementation, it is refused rather than
// guessed: a repetition with nothing before it, a repeated anchor, a backslash before a character
// that is not special, a ")" without its "(".
class Parser {
 public:
  explicit Parser(std::u32string_view p) : p_(p) {}

  Node Run(std::vector<Bracket>& brackets) {
    brackets_ = &brackets;
    Node n = Alternation();
    if (at_ < p_.size()) throw Refused{"a ) without its ("};  // the only thing that stops it
    return n;
  }

 private:
  bool More() const { return at_ < p_.size(); }
  char32_t Peek() const { return p_[at_]; }

  Node Alternation() {
    Node alt{Node::Op::kAlt};
    alt.kids.push_back(Branch());
    while (More() && Peek() == '|') {
      ++at_;
      alt.kids.push_back(Branch());
    }
    return alt.kids.size() == 1 ? std::move(alt.kids[0]) : alt;
  }

  Node Branch() {
    Node cat{Node::Op::kConcat};
    while (More() && Peek() != '|' && Peek() != ')') cat.kids.push_back(Piece());
    if (cat.kids.empty()) return Node{Node::Op::kEmpty};
    return cat.kids.size() == 1 ? std::move(cat.kids[0]) : cat;
  }

  static bool IsRepetition(char32_t c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

  Node Piece() {
    if (IsRepetition(Peek())) throw Refused{"a repetition with nothing before it"};
    Node atom = Atom();
    while (More() && IsRepetition(Peek())) {
      if (atom.op == Node::Op::kStart || atom.op == Node::Op::kEnd)
        throw Refused{"a repetition of ^ or $"};
      Node rep{Node::Op::kRepeat};
      const char32_t c = p_[at_++];
      if (c == '*') {
        rep.min = 0;
        rep.max = -1;
      } else if (c == '+') {
        rep.min = 1;
        rep.max = -1;
      } else if (c == '?') {
        rep.min = 0;
        rep.max = 1;
      } else {
        Bound(rep);
      }
      rep.kids.push_back(std::move(atom));
      atom = std::move(rep);
    }
    return atom;
  }

  // "{M}", "{M,}" or "{M,N}", the "{" taken.
  void Bound(Node& rep) {
    rep.min = Count();
    rep.max = rep.min;
    if (More() && Peek() == ',') {
      ++at_;
      rep.max = More() && Peek() >= '0' && Peek() <= '9' ? Count() : -1;
    }
    if (!More()) throw Refused{"a { without its }"};
    if (p_[at_++] != '}') throw Refused{"a repetition {M,N} that is not one"};
    if (rep.max != -1 && rep.max < rep.min) throw Refused{"a repetition {M,N} that is not one"};
  }

  int Count() {
    if (!More()) throw Refused{"a { without its }"};
    if (Peek() < '0' || Peek() > '9') throw Refused{"a repetition {M,N} that is not one"};
    int n = 0;
    while (More() && Peek() >= '0' && Peek() <= '9') {
      n = n * 10 + static_cast<int>(p_[at_++] - '0');
      if (n > kMaxRepeat) throw Refused{"a repetition {M,N} of more than 255"};
    }
    return n;
  }

  Node Atom() {
    const char32_t c = p_[at_++];
    switch (c) {
      case '(': {
        if (More() && Peek() == ')') {
          ++at_;
          return Node{Node::Op::kEmpty};
        }
        Node inner = Alternation();
        if (!More()) throw Refused{"a ( without its )"};
        ++at_;  // the ")" that stopped the alternation
        return inner;
      }
      case '.':
        return Node{Node::Op::kAny};
      case '^':
        return Node{Node::Op::kStart};
      case '$':
        return Node{Node::Op::kEnd};
      case '[':
        return BracketExpression();
      case '\\': {
        if (!More()) throw Refused{"a backslash at the end"};
        const char32_t e = p_[at_++];
        // The escapes of other kinds of expression that script writers reach for first.
        if (e == 'd') throw Refused{"\\d is no class here: [0-9] or [[:digit:]]"};
        if (e == 'w') throw Refused{"\\w is no class here: [[:alnum:]_]"};
        if (e == 's') throw Refused{"\\s is no class here: [[:space:]]"};
        if (std::u32string_view(U".[]()*+?{}|^$\\").find(e) == std::u32string_view::npos)
          throw Refused{"a backslash before a character that needs none"};
        return Char(e);
      }
      default:
        return Char(c);
    }
  }

  static Node Char(char32_t c) {
    Node n{Node::Op::kChar};
    n.ch = c;
    return n;
  }

  // "[...]", the "[" taken. A "]" first stands for itself, and so does a "-" first or last; a
  // backslash is a character like any other there.
  Node BracketExpression() {
    Bracket b;
    if (More() && Peek() == '^') {
      b.negated = true;
      ++at_;
    }
    bool first = true;
    for (;;) {
      if (!More()) throw Refused{"a [ without its ]"};
      if (Peek() == ']' && !first) {
        ++at_;
        break;
      }
      first = false;
      if (Lookahead(U"[:")) {
        b.classes.push_back(ClassNamed());
        continue;
      }
      const char32_t low = BracketChar();
      char32_t high = low;
      if (at_ + 1 < p_.size() && Peek() == '-' && p_[at_ + 1] != ']') {
        ++at_;
        if (Lookahead(U"[:")) throw Refused{"a range in [ ] that is not one"};
        high = BracketChar();
        if (high < low) throw Refused{"a range in [ ] that is not one"};
      }
      b.ranges.emplace_back(low, high);
    }
    brackets_->push_back(std::move(b));
    Node n{Node::Op::kSet};
    n.set = brackets_->size() - 1;
    return n;
  }

  bool Lookahead(std::u32string_view s) const { return p_.substr(at_).starts_with(s); }

  // "[:name:]", at the "[".
  Class ClassNamed() {
    const std::size_t end = p_.find(U":]", at_ + 2);
    if (end == std::u32string_view::npos) throw Refused{"a [ without its ]"};
    const std::u32string_view name = p_.substr(at_ + 2, end - at_ - 2);
    at_ = end + 2;
    for (const ClassName& c : kClassNames)
      if (c.name == name) return c.c;
    throw Refused{"an unknown character class"};
  }

  // One character of a bracket expression: itself, or "[.c.]" or "[=c=]" for a character c (a
  // collating element of more than one character, or an equivalence class beyond it, is not
  // taken: there are none in the values).
  char32_t BracketChar() {
    if (Lookahead(U"[.") || Lookahead(U"[=")) {
      const char32_t mark = p_[at_ + 1];
      const std::u32string close{mark, ']'};
      const std::size_t end = p_.find(close, at_ + 2);
      if (end == std::u32string_view::npos) throw Refused{"a [ without its ]"};
      if (end != at_ + 3) throw Refused{"an unknown collating element"};
      const char32_t c = p_[at_ + 2];
      at_ = end + 2;
      return c;
    }
    return p_[at_++];
  }

  std::u32string_view p_;
  std::size_t at_ = 0;
  std::vector<Bracket>* brackets_ = nullptr;
};

// --- The automaton ---

struct Inst {
  enum class Op : std::uint8_t { kChar, kAny, kSet, kStart, kEnd, kSplit, kJump, kMatch };
  explicit Inst(Op o, char32_t c = 0, std::size_t s = 0) : op(o), ch(c), set(s) {}
  Op op;
  char32_t ch = 0;
  std::size_t set = 0;
  std::size_t next = 0;  // the way on; kSplit: its first way
  std::size_t alt = 0;   // kSplit: its second way
};

struct Program {
  std::vector<Inst> insts;
  std::size_t start = 0;
};

// The tree as instructions, each kind of node a piece of automaton with one way in (start) and
// ways out still to be pointed on (outs), which the piece after it is joined to.
class Compiler {
 public:
  static Program Run(const Node& tree) {
    Compiler c;
    const Piece p = c.Build(tree);
    const std::size_t match = c.Emit(Inst(Inst::Op::kMatch));
    c.Patch(p, match);
    return {std::move(c.insts_), p.start};
  }

 private:
  // A way out: the instruction, and whether it is its second way. Indices, not pointers: the
  // vector grows as the instructions are written.
  struct Out {
    std::size_t inst;
    bool alt;
  };
  struct Piece {
    std::size_t start;
    std::vector<Out> outs;
  };

  std::size_t Emit(Inst i) {
    if (insts_.size() >= kMaxInstructions) throw Refused{"too large to match in good time"};
    insts_.push_back(i);
    return insts_.size() - 1;
  }

  void Patch(const Piece& p, std::size_t to) {
    for (const Out& o : p.outs) (o.alt ? insts_[o.inst].alt : insts_[o.inst].next) = to;
  }

  Piece One(Inst::Op op, char32_t ch = 0, std::size_t set = 0) {
    const std::size_t i = Emit(Inst(op, ch, set));
    return {i, {{i, false}}};
  }

  // `a`, then `b`.
  Piece Then(const Piece& a, Piece b) {
    Patch(a, b.start);
    return {a.start, std::move(b.outs)};
  }

  Piece Build(const Node& n) {
    switch (n.op) {
      case Node::Op::kEmpty:
        return One(Inst::Op::kJump);
      case Node::Op::kChar:
        return One(Inst::Op::kChar, n.ch);
      case Node::Op::kAny:
        return One(Inst::Op::kAny);
      case Node::Op::kSet:
        return One(Inst::Op::kSet, 0, n.set);
      case Node::Op::kStart:
        return One(Inst::Op::kStart);
      case Node::Op::kEnd:
        return One(Inst::Op::kEnd);
      case Node::Op::kConcat: {
        Piece p = Build(n.kids[0]);
        for (std::size_t k = 1; k < n.kids.size(); ++k) p = Then(p, Build(n.kids[k]));
        return p;
      }
      case Node::Op::kAlt:
        return Alternatives(n);
      case Node::Op::kRepeat:
        return Repeat(n);
    }
    return One(Inst::Op::kJump);
  }

  // A split before each kid but the last: its first way to the kid, its second to what follows.
  Piece Alternatives(const Node& n) {
    Piece out{0, {}};
    std::optional<Out> hole;  // the second way of the split before, to be pointed at this kid
    for (std::size_t k = 0; k < n.kids.size(); ++k) {
      const bool last = k + 1 == n.kids.size();
      const std::size_t split = last ? 0 : Emit(Inst(Inst::Op::kSplit));
      Piece kid = Build(n.kids[k]);
      const std::size_t entry = last ? kid.start : split;
      if (!last) insts_[split].next = kid.start;
      if (hole) {
        insts_[hole->inst].alt = entry;
      } else {
        out.start = entry;
      }
      hole = last ? std::nullopt : std::optional<Out>(Out{split, true});
      out.outs.insert(out.outs.end(), kid.outs.begin(), kid.outs.end());
    }
    return out;
  }

  // The kid min times, then up to max - min times more (each a split to it or out), or any
  // number of times more (a split to it or out, the kid back to the split).
  Piece Repeat(const Node& n) {
    const Node& kid = n.kids[0];
    Piece p = One(Inst::Op::kJump);
    for (int k = 0; k < n.min; ++k) p = Then(p, Build(kid));
    if (n.max == -1) {
      const std::size_t split = Emit(Inst(Inst::Op::kSplit));
      const Piece body = Build(kid);
      insts_[split].next = body.start;
      Patch(body, split);
      return Then(p, Piece{split, {{split, true}}});
    }
    std::vector<Out> skips;
    for (int k = n.min; k < n.max; ++k) {
      const std::size_t split = Emit(Inst(Inst::Op::kSplit));
      Piece body = Build(kid);
      insts_[split].next = body.start;
      skips.push_back({split, true});
      p = Then(p, Piece{split, std::move(body.outs)});
    }
    p.outs.insert(p.outs.end(), skips.begin(), skips.end());
    return p;
  }

  std::vector<Inst> insts_;
};

// Whether the program matches somewhere in `s`: every thread run side by side, a new one begun at
// each character (a match may begin anywhere), until one reaches kMatch.
bool Search(const Program& prog, const std::vector<Bracket>& sets, std::u32string_view s) {
  std::vector<std::size_t> now;
  std::vector<std::size_t> next;
  std::vector<std::size_t> seen(prog.insts.size(), 0);  // the step an instruction was last added
  std::vector<std::size_t> stack;
  // Adds the thread at `pc` to `list` at position `pos`, following jumps, splits and the anchors
  // that hold there, once per step `step`.
  const auto add = [&](std::vector<std::size_t>& list, std::size_t pc, std::size_t pos,
                       std::size_t step) {
    stack.push_back(pc);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      if (seen[i] == step) continue;
      seen[i] = step;
      const Inst& in = prog.insts[i];
      switch (in.op) {
        case Inst::Op::kJump:
          stack.push_back(in.next);
          break;
        case Inst::Op::kSplit:
          stack.push_back(in.alt);
          stack.push_back(in.next);
          break;
        case Inst::Op::kStart:
          if (pos == 0) stack.push_back(in.next);
          break;
        case Inst::Op::kEnd:
          if (pos == s.size()) stack.push_back(in.next);
          break;
        default:
          list.push_back(i);
      }
    }
  };
  for (std::size_t pos = 0;; ++pos) {
    add(now, prog.start, pos, pos + 1);
    for (const std::size_t i : now)
      if (prog.insts[i].op == Inst::Op::kMatch) return true;
    if (pos == s.size()) return false;
    next.clear();
    const char32_t c = s[pos];
    for (const std::size_t i : now) {
      const Inst& in = prog.insts[i];
      const bool takes = (in.op == Inst::Op::kChar && in.ch == c) || in.op == Inst::Op::kAny ||
                         (in.op == Inst::Op::kSet && sets[in.set].Holds(c));
      if (takes) add(next, in.next, pos + 1, pos + 2);
    }
    now.swap(next);
  }
}

// UTF-8: the lead bytes of two, three and four bytes, with the bits of the character each holds
// and the continuation bytes (10xxxxxx) it announces, each with six bits more.
struct Lead {
  unsigned char first;
  unsigned char last;
  unsigned char bits;
  std::size_t continuations;
};
constexpr Lead kLeads[] = {{0xC2, 0xDF, 0x1F, 1}, {0xE0, 0xEF, 0x0F, 2}, {0xF0, 0xF4, 0x07, 3}};
constexpr unsigned char kFirstNonAscii = 0x80;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuation = 0x80;
constexpr unsigned char kContinuationBits = 0x3F;
constexpr int kBitsPerContinuation = 6;

// UTF-8 as characters. A byte that begins no well-formed character becomes U+FFFD; the command
// checks its text before, so this is only a guard.
std::u32string Characters(std::string_view utf8) {
  const auto byte = [utf8](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = byte(i);
    std::size_t extra = 0;
    char32_t cp = b < kFirstNonAscii ? b : kReplacement;  // a stray byte, unless a lead's
    for (const Lead& lead : kLeads) {
      if (b >= lead.first && b <= lead.last) {
        extra = lead.continuations;
        cp = b & lead.bits;
      }
    }
    std::size_t k = 1;
    for (; k <= extra && i + k < utf8.size() && (byte(i + k) & kContinuationMask) == kContinuation;
         ++k)
      cp = (cp << kBitsPerContinuation) | (byte(i + k) & kContinuationBits);
    if (k <= extra) cp = kReplacement;  // cut short
    out += cp;
    i += k;
  }
  return out;
}

}  // namespace

struct FieldPattern::Compiled {
  Program program;
  std::vector<Bracket> brackets;
};

std::optional<std::string> FieldPattern::Compile(std::string_view ere, FieldPattern& out) {
  const std::u32string pattern = Characters(ere);
  if (pattern.size() > kMaxPatternLength)
    return "not an extended regular expression: longer than " + std::to_string(kMaxPatternLength) +
           " characters";
  auto compiled = std::make_shared<Compiled>();
  try {
    const Node tree = Parser(pattern).Run(compiled->brackets);
    compiled->program = Compiler::Run(tree);
  } catch (const Refused& r) {
    return std::string("not an extended regular expression: ") + r.why;
  }
  out.text_ = std::string(ere);
  out.compiled_ = std::move(compiled);
  return std::nullopt;
}

bool FieldPattern::Matches(std::string_view utf8) const {
  return compiled_ != nullptr && Search(compiled_->program, compiled_->brackets, Characters(utf8));
}

}  // namespace vellumix::cli
