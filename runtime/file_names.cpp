// The 8.3 rules of a component and the building of full names.
#include "runtime/file_names.h"

#include <utility>

#include "platform/files.h"
#include "runtime/ascii.h"
#include "runtime/frame.h"

namespace pellix {
namespace {

bool IsForbiddenInName(char c) {
  static constexpr std::string_view kForbidden = "\"+,:;<=>[]|";
  return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Builds one component of a name a character at a time: at most eight characters of base
// name, a dot, at most three of extension. A ninth base character starts the extension.
class ComponentBuilder {
 public:
  // Adds one character; false when the component breaks the rules.
  bool Add(char c) {
    if (dotLeading_ || (text_.empty() && c == '.')) {
      // Only "." and ".." may begin with a dot; which of them it is shows at the end.
      dotLeading_ = true;
      text_ += c;
      return text_.size() <= 2 && c == '.';
    }
    if (c == '.') {
      if (inExtension_) return false;
      inExtension_ = true;
      text_ += c;
    } else if (!inExtension_) {
      if (baseLength_ == 8) {
        inExtension_ = true;
        text_ += '.';
        text_ += c;
        extensionLength_ = 1;
      } else {
        text_ += c;
        ++baseLength_;
      }
    } else if (extensionLength_ < 3) {
      text_ += c;
      ++extensionLength_;
    }
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool dotLeading_ = false;
  bool inExtension_ = false;
  int baseLength_ = 0;
  int extensionLength_ = 0;
};

// A component about to be typed, behind its separator.
NameComponent Behind(char separator) {
  NameComponent component;
  component.separator = separator;
  return component;
}

// A full name being built: its components and its length with the drive.
struct PathInProgress {
  std::vector<NameComponent> components;
  std::size_t length = 2;

  void Push(NameComponent component) {
    length += 1 + component.written.size();
    components.push_back(std::move(component));
  }

  // The component in progress is done: "." and ".." take themselves and more out of the path.
  void Finish(bool atEnd) {
    const std::string text = components.back().written;
    if (text == "." || text == "..") {
      length -= 1 + text.size();
      const char separator = components.back().separator;
      components.pop_back();
      if (text == "..") {
        if (components.empty()) RaiseError(ErrorCode::kBadFileName);
        length -= 1 + components.back().written.size();
        components.pop_back();
      }
      // The root stays.
      if (atEnd && components.empty()) Push(Behind(separator));
    } else if (!text.empty() && text.front() == '.') {
      RaiseError(ErrorCode::kBadFileName);
    }
  }
};

}  // namespace

std::optional<std::string_view> DeviceName(std::string_view name) {
  static constexpr std::string_view kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                  "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return std::nullopt;
  const std::string upper = AsciiUpper(name.substr(0, 4));
  for (std::string_view device : kDevices) {
    if (upper == device) return device;
  }
  return std::nullopt;
}

FullName FileNameToOpen(std::string_view name) {
  FullName fullName = NormalizeFileName(name);
  const std::string& last = fullName.components().back().written;
  if (last.find_first_of("*?") != std::string::npos) RaiseError(ErrorCode::kBadFileName);
  return fullName;
}

std::string FullName::written() const {
  std::string fullName = "C:";
  for (const NameComponent& component : components_) {
    fullName += component.separator;
    fullName += component.written;
  }
  return fullName;
}

std::string ShortName(std::string_view hostName) {
  ComponentBuilder builder;
  for (char c : hostName) {
    if (IsForbiddenInName(c) || IsSeparator(c) || !builder.Add(AsciiUpper(c))) return {};
  }
  if (builder.text() == "." || builder.text() == "..") return {};
  return builder.text();
}

// Characters that no name may hold and dots that would break the form are left out, so that
// every folder has a written form ("_" for one of which nothing is left), short enough for deep
// folders to stay within the limit of a full name. The form is never looked up again: a name
// that starts with the working directory is found from the real one.
std::string WrittenForm(std::string_view hostName) {
  ComponentBuilder builder;
  for (char c : hostName) {
    c = AsciiUpper(c);
    if (IsForbiddenInName(c) || IsSeparator(c)) continue;
    if (c == '.' && builder.text().empty()) continue;
    ComponentBuilder attempt = builder;
    if (attempt.Add(c)) builder = std::move(attempt);
  }
  return builder.text().empty() ? std::string("_") : builder.text();
}

std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    const std::size_t end = path.find('/');
    if (end != 0) components.emplace_back(path.substr(0, end));
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
  }
  return components;
}

FullName NormalizeFileName(std::string_view name) {
  char drive = 'C';
  if (name.size() >= 2 && name[1] == ':') {
    drive = AsciiUpper(name[0]);
    name.remove_prefix(2);
  }
  // Drive C: is the host's root and the only drive there is.
  if (drive != 'C') RaiseError(ErrorCode::kDeviceUnavailable);

  FullName fullName;
  PathInProgress path;
  if (name.empty() || !IsSeparator(name.front())) {
    // A relative name starts in the working directory, ready for its first component.
    const platform::WorkingDirectory directory = platform::CurrentDirectory();
    if (directory.error != 0) RaiseError(ErrorCode::kDeviceUnavailable);
    fullName.workingDirectory_ = HostComponents(directory.path);
    for (const std::string& folder : *fullName.workingDirectory_) {
      NameComponent component = Behind('\\');
      component.written = WrittenForm(folder);
      component.workingFolder = folder;
      path.Push(std::move(component));
    }
    path.Push(Behind('\\'));
  }
  ComponentBuilder builder;
  for (const char typed : name) {
    const char c = AsciiUpper(typed);
    if (IsForbiddenInName(c)) RaiseError(ErrorCode::kBadFileName);
    if (IsSeparator(c)) {
      if (!path.components.empty()) path.Finish(false);
      builder = ComponentBuilder{};
      path.Push(Behind(c));
    } else {
      if (!builder.Add(c)) RaiseError(ErrorCode::kBadFileName);
      NameComponent& component = path.components.back();
      path.length += builder.text().size() - component.written.size();
      component.written = builder.text();
      component.typed += typed;
    }
    if (path.length > kPathLimit) RaiseError(ErrorCode::kBadFileName);
  }
  path.Finish(true);
  fullName.components_ = std::move(path.components);
  return fullName;
}

}  // namespace pellix
