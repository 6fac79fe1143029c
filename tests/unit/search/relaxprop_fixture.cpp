// The fixtures of the random models (see relaxprop_fixture.h).
#include "relaxprop_fixture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace relaxprop {

namespace {

// Starting value of best(), taken on the losing side of the sense so that the first point of
// ordinary size replaces it.
constexpr double kHuge = 1e50;

// The shortest text that reads back as the same double.
std::string exact(double v) {
  // The shortest form of a double needs at most 24 characters, so 32 suffice; to_chars writes no
  // terminator, hence the length from r.ptr.
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

}  // namespace

double Known::best() const {
  double best = maximize ? -kHuge : kHuge;
  for (const Point& p : points) best = maximize ? std::max(best, p.f) : std::min(best, p.f);
  return best;
}

Known known(const Model& m) {
  Known k;
  k.maximize = m.maximize;
  for (const Variable& v : m.vars) {
    k.names.push_back(v.name);
    if (v.kind != VarKind::kBinary && !(v.haslo && v.hasup)) k.missingbounds = true;
  }
  k.unbounded = m.unbounded, k.farbest = m.farbest;
  const std::vector<Point> all = m.feasiblePoints();
  // Carries the sense of k, which best() reads, and the full enumeration, so that the optimum is
  // settled before the points are thinned.
  Known every = k;
  every.points = all;
  // The sign turns maximising into minimising: with a maximum of 10, best is -10 and a point of
  // 9.999995 still counts as optimal, since -9.999995 <= -10 + 1e-5.
  const double sign = m.maximize ? -1 : 1, best = sign * every.best();
  // 2000 points give a stride of 5 and keep indices 0, 5, 10 and so on; below 400 the quotient is
  // 0, and the max keeps the modulus valid.
  const std::size_t stride = std::max<std::size_t>(1, all.size() / 400);
  for (std::size_t j = 0; j < all.size(); ++j) {
    const bool optimal = sign * all[j].f <= best + 1e-6 * std::max(1.0, std::fabs(best));
    if (optimal || j % stride == 0) k.points.push_back(all[j]);
  }
  return k;
}

std::string pointsText(const Known& k) {
  std::string t =
      "// Feasible points of the model file of the same name, found by enumeration: every\n"
      "// optimal point and a spread of the others. A point line gives the objective value,\n"
      "// then the values of the variables in the order of the names line.\n";
  t += std::string("sense ") + (k.maximize ? "maximize" : "minimize") + "\n";
  if (k.missingbounds) t += "bounds missing\n";
  if (k.unbounded) t += "unbounded, best within the program's bounds " + exact(k.farbest) + "\n";
  t += "names";
  // The names go before the points because readPoints checks each point's length against them;
  // blanks separate the words, so a name cannot hold one.
  for (const std::string& n : k.names) t += " " + n;
  t += "\n";
  for (const Point& p : k.points) {
    t += "point " + exact(p.f);
    for (double v : p.x) t += " " + exact(v);
    t += "\n";
  }
  return t;
}

Known readPoints(const std::string& text) {
  Known k;
  std::istringstream in(text);
  bool sense = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key.empty() || key.rfind("//", 0) == 0) continue;
    if (key == "sense") {
      std::string s;
      words >> s;
      sense = s == "minimize" || s == "maximize";
      k.maximize = s == "maximize";
    } else if (key == "bounds") {
      k.missingbounds = true;
    } else if (key == "unbounded,") {
      std::string w;
      // Skips "best within the program's bounds", five words that must stay in step with the line
      // pointsText writes.
      for (int skip = 0; skip < 5; ++skip) words >> w;
      if (!(words >> w)) return Known{};
      k.unbounded = true;
      k.farbest = std::strtod(w.c_str(), nullptr);
    } else if (key == "names") {
      for (std::string n; words >> n;) k.names.push_back(n);
    } else if (key == "point") {
      Point p;
      std::string w;
      words >> w;
      p.f = std::strtod(w.c_str(), nullptr);
      while (words >> w) p.x.push_back(std::strtod(w.c_str(), nullptr));
      // Rejects a cut or overlong point line, and also points that come before their names line.
      if (p.x.size() != k.names.size()) return Known{};
      k.points.push_back(std::move(p));
    } else {
      return Known{};
    }
  }
  if (!sense) return Known{};
  return k;
}

std::string fixtureText(const Model& m, const std::string& comment) {
  std::string t = m.text("");
  t.erase(0, t.find('\n') + 1);  // the generator's comment line
  // Matches only a block without limits; a model with its own limits keeps its block, which
  // withOptions later takes apart.
  const std::string empty = optionsBlock("", "") + "\n";
  if (t.rfind(empty, 0) == 0) t.erase(0, empty.size());
  return comment + t;
}

std::string withOptions(const std::string& fixture, const std::string& options,
                        const std::string& limits) {
  // The comment lines at the top, then the model's own options block if it has one.
  std::size_t at = 0;
  while (fixture.compare(at, 2, "//") == 0) {
    const std::size_t eol = fixture.find('\n', at);
    if (eol == std::string::npos) return "";
    at = eol + 1;
  }
  std::string own;
  std::size_t rest = at;
  const std::string open = "OPTIONS {";
  if (fixture.compare(at, open.size(), open) == 0) {
    const std::size_t eol = fixture.find('\n', at);
    // The last brace up to the line's end closes the block; one found before the block's start
    // belongs to a comment line and is refused.
    const std::size_t end = fixture.rfind('}', eol);
    if (eol == std::string::npos || end == std::string::npos || end < at) return "";
    own = fixture.substr(at + open.size(), end - at - open.size());
    // "  maxiter: 1000; " becomes "maxiter: 1000;", and a block of blanks only becomes empty, so
    // that optionsBlock puts its own spacing around the limits.
    own.erase(0, own.find_first_not_of(' '));  // without the blanks around the limits
    own.erase(own.find_last_not_of(' ') + 1);
    rest = eol + 1;
  }
  if (!limits.empty()) own += (own.empty() ? "" : " ") + limits;
  // Writes a block even when the fixture has none, which puts back the line that fixtureText
  // dropped.
  return fixture.substr(0, at) + optionsBlock(options, own) + "\n" + fixture.substr(rest);
}

}  // namespace relaxprop
