#include "datafile.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>

#include <QString>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
std::wstring Wide(const std::string& Utf8) {
  return QString::fromStdString(Utf8).toStdWString();
}
#endif

// The folder a file of that name would be made in, as a name of the folder
// itself ("a/b" gives "a/."): the name of a file that is not one fails.
std::string FolderOf(const std::string& Path) {
#ifdef _WIN32
  const size_t Slash = Path.find_last_of("/\\:");
#else
  const size_t Slash = Path.rfind('/');
#endif
  return Slash == std::string::npos ? "." : Path.substr(0, Slash + 1) + ".";
}

// 0 for a folder, an errno for what is missing or not a folder.
int IsFolder(const std::string& Name) {
#ifdef _WIN32
  struct _stat64 Info;
  if (_wstat64(Wide(Name).c_str(), &Info) != 0) return errno;
  return (Info.st_mode & _S_IFDIR) ? 0 : ENOTDIR;
#else
  struct stat Info;
  if (stat(Name.c_str(), &Info) != 0) return errno;
  return S_ISDIR(Info.st_mode) ? 0 : ENOTDIR;
#endif
}

}  // namespace

TDataFile::TDataFile(std::string Path) : FilePath(std::move(Path)) {}

TDataFile::~TDataFile() {
  Close();
}

int TDataFile::Check() const {
#ifdef _WIN32
  const std::wstring Name = Wide(FilePath);
  struct _stat64 Info;
  if (_wstat64(Name.c_str(), &Info) == 0) {
    if (Info.st_mode & _S_IFDIR) return EISDIR;
    return _waccess(Name.c_str(), 2) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  const std::string Folder = FolderOf(FilePath);
  if (const int Error = IsFolder(Folder)) return Error;
  return _waccess(Wide(Folder).c_str(), 2) == 0 ? 0 : errno;
#else
  struct stat Info;
  if (stat(FilePath.c_str(), &Info) == 0) {
    if (S_ISDIR(Info.st_mode)) return EISDIR;
    return access(FilePath.c_str(), W_OK) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  const std::string Folder = FolderOf(FilePath);
  if (const int Error = IsFolder(Folder)) return Error;
  return access(Folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
#endif
}

std::FILE* TDataFile::Stream() {
  if (File || Error != 0) return File;
  errno = 0;
#ifdef _WIN32
  File = _wfopen(Wide(FilePath).c_str(), L"wb");
#else
  File = std::fopen(FilePath.c_str(), "wb");
#endif
  if (!File) Error = errno != 0 ? errno : EIO;
  return File;
}

int TDataFile::Close() {
  if (!File) return 0;
  errno = 0;
  const int Result = std::fclose(File);
  File = nullptr;
  return Result == 0 ? 0 : (errno != 0 ? errno : EIO);
}
