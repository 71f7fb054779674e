#include "app/host_messages.h"

#include <string_view>
#include <vector>

#include "app/tr.h"

namespace tavlo::app {
namespace {

// One shape of a host message: `head` PIECE `middle` PIECE `tail`, or with
// an empty `middle` and `two` false, `head` PIECE `tail`. The middle is
// looked for from the end when `last` is set (the second piece is a reason
// of the system, which never holds it), from the start otherwise.
struct Shape {
  std::string_view head;
  std::string_view middle;
  std::string_view tail;
  bool two;
  bool last;
  const char* format;  // its English, for Tr()
};

// The pieces of `text` in `shape`, or false when it has another shape.
bool Pieces(std::string_view text, const Shape& shape, std::string* first, std::string* second) {
  if (text.size() < shape.head.size() + shape.middle.size() + shape.tail.size() ||
      !text.starts_with(shape.head) || !text.ends_with(shape.tail)) {
    return false;
  }
  std::string_view rest =
      text.substr(shape.head.size(), text.size() - shape.head.size() - shape.tail.size());
  if (!shape.two) {
    *first = std::string(rest);
    return !rest.empty();
  }
  size_t at = shape.last ? rest.rfind(shape.middle) : rest.find(shape.middle);
  if (at == std::string_view::npos || at == 0) return false;
  *first = std::string(rest.substr(0, at));
  *second = std::string(rest.substr(at + shape.middle.size()));
  return true;
}

// `server` ("PostgreSQL database \"D\" on socket S (port P), user \"U\"") in
// the user's language, read from its end; as it is when it has another form.
std::string ServerName(std::string_view server) {
  std::string user, port, place;
  const char* place_format = nullptr;
  if (size_t at = server.rfind(", user \"");
      at != std::string_view::npos && server.ends_with('"')) {
    user = std::string(server.substr(at + 7));
    server = server.substr(0, at);
  }
  if (server.ends_with(')')) {
    if (size_t at = server.rfind(" (port "); at != std::string_view::npos) {
      port = std::string(server.substr(at + 7, server.size() - at - 8));
      server = server.substr(0, at);
    }
  }
  for (auto [words, format] : {std::pair<std::string_view, const char*>{
                                   " on socket ", N_("PostgreSQL database %s on socket %s")},
                               {" on host ", N_("PostgreSQL database %s on host %s")}}) {
    if (size_t at = server.find(words); at != std::string_view::npos && place_format == nullptr) {
      place = std::string(server.substr(at + words.size()));
      place_format = format;
      server = server.substr(0, at);
    }
  }
  constexpr std::string_view kDatabase = "PostgreSQL database ";
  if (!server.starts_with(kDatabase)) return "";
  std::string name(server.substr(kDatabase.size()));
  std::string out = place_format != nullptr ? Format(Tr(place_format), name, place)
                                            : Format(Tr("PostgreSQL database %s"), name);
  if (!port.empty()) out = Format(Tr("%s (port %s)"), out, port);
  if (!user.empty()) out = Format(Tr("%s, user %s"), out, user);
  return out;
}

}  // namespace

std::string HostMessage(const std::string& text) {
  static const Shape kShapes[] = {
      {"database file ", "", " does not exist", false, false,
       N_("database file %s does not exist")},
      {"cannot connect to PostgreSQL: libpq cannot read ", ": ", "", true, false,
       N_("cannot connect to PostgreSQL: libpq cannot read %s: %s")},
      {"cannot open database ", ": ", "", true, true, N_("cannot open database %s: %s")},
      {"page image ", "", ": cannot be written", false, false,
       N_("page image %s: cannot be written")},
      {"", ": cannot create: ", "", true, true, N_("%s: cannot create: %s")},
      {"", ": cannot write: ", "", true, true, N_("%s: cannot write: %s")},
      {"", ": cannot put in place: ", "", true, true, N_("%s: cannot put in place: %s")},
      {"", ": cannot be written: ", "", true, true, N_("%s: cannot be written: %s")},
      {"printing to ", " failed: ", "", true, false, N_("printing to %s failed: %s")},
      {"printing to ", "", " failed", false, false, N_("printing to %s failed")},
      {"printing to ", ": ", "", true, true, N_("printing to %s: %s")},
  };
  std::string first, second;
  for (const Shape& shape : kShapes) {
    if (!Pieces(text, shape, &first, &second)) continue;
    if (shape.format ==
        std::string_view("cannot connect to PostgreSQL: libpq cannot read %s: %s")) {
      // "the connection URL postgresql://…" or "the connection string".
      constexpr std::string_view kUrl = "the connection URL ";
      first = first.starts_with(kUrl)
                  ? Format(Tr("the connection URL %s"), first.substr(kUrl.size()))
              : first == "the connection string" ? std::string(Tr("the connection string"))
                                                 : first;
    }
    return shape.two ? Format(Tr(shape.format), first, second) : Format(Tr(shape.format), first);
  }
  // "cannot connect to " and a server's name, then libpq's reason.
  constexpr std::string_view kConnect = "cannot connect to ";
  if (text.starts_with(kConnect)) {
    size_t colon = text.find(": ", kConnect.size());
    std::string server =
        colon == std::string::npos
            ? ""
            : ServerName(std::string_view(text).substr(kConnect.size(), colon - kConnect.size()));
    if (!server.empty()) {
      return Format(Tr("cannot connect to %s: %s"), server, text.substr(colon + 2));
    }
  }
  return text;
}

}  // namespace tavlo::app
