// Finding the verse file a command line names, as the programs find it: a folder or the file,
// each missing component matched ignoring case; and the name of its backup.
#pragma once

#include <optional>
#include <string>

namespace pellix::author {

struct VerseFile {
  std::string path;   // the host path of the file (it may not exist yet)
  std::string shown;  // as messages name it
  bool exists = false;
  // The folder as typed, when pellix2 could be given it for this file; empty when not.
  std::string typedFolder;
  std::string real;  // the host path where it really lies (links resolved), once opened
};

// The verse file that PATH stands for (the current folder without one); a missing file is
// refused unless `mayBeMissing`, with `failure` telling why ("PATH: REASON").
std::optional<VerseFile> FindVerseFile(const std::optional<std::string>& given, bool mayBeMissing,
                                       std::string& failure);

std::string JoinPath(const std::string& folder, const std::string& name);
std::string FolderPart(const std::string& path);
std::string NamePart(const std::string& path);

// Why pellix2 could not be given the folder `typedFolder` (as typed, the verse file's folder
// `realFolder`) by name, as the run-time finds the name pellix2 builds from it: the name rules
// refuse it, or it leads to another folder (a sibling sharing its short form). Empty when it
// can.
std::string FolderNameTrouble(const std::string& typedFolder, const std::string& realFolder);

// The name of the backup beside the file: an existing one of that name in any case, else the
// file's name with ".BAK" (".bak" for a name in lower case) in place of its extension.
std::string BackupName(const std::string& hostPath);

}  // namespace pellix::author
