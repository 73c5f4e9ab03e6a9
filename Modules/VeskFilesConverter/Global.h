// The converter library's module state (one copy per load: Forms/Form.h), shared by every
// Converter object, and its enumerations and identifiers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Com/BStr.h"
#include "Com/Guid.h"
#include "CommonServices/CommonServices.h"
#include "FileRewrite.h"
#include "Forms/Form.h"

namespace zelmar::converter {

inline constexpr std::int32_t fcFrench = 1;
inline constexpr std::int32_t fcEnglish = 2;
// PlatformConstants: the numbers of the line-end formats, as hosts pass them.
inline constexpr std::int32_t fcDos = static_cast<std::int32_t>(LineEnd::Dos);
inline constexpr std::int32_t fcUnix = static_cast<std::int32_t>(LineEnd::Unix);
inline constexpr std::int32_t fcMac = static_cast<std::int32_t>(LineEnd::Mac);

inline constexpr zcom::Guid LIBID_ZelmarFiles = zcom::Guid::Parse("{C1CC3FF1-C0FA-11D1-A916-002018805818}");
inline constexpr zcom::CLSID CLSID_Converter = zcom::Guid::Parse("{C1CC3FEC-C0FA-11D1-A916-002018805818}");
inline constexpr zcom::IID IID_Converter = zcom::Guid::Parse("{C1CC3FEB-C0FA-11D1-A916-002018805818}");
inline constexpr zcom::Guid GUID_LanguageConstants = zcom::Guid::Parse("{C1CC3FED-C0FA-11D1-A916-002018805818}");
inline constexpr zcom::Guid GUID_PlatformConstants = zcom::Guid::Parse("{C1CC3FEE-C0FA-11D1-A916-002018805818}");
inline constexpr const char* kConverterProgId = "ZelmarFiles.Converter";

// A file that a run left as it was (or converted without protection), and why: a short text in
// the run's language, followed by `kept`, the path of a converted copy kept beside it.
struct FileNote {
  std::u16string path;
  std::string reason;
  std::u16string kept;
};

// What the last VerifyFormat did, kept for the host (the LastResult member).
struct RunResult {
  int converted = 0;
  int unchanged = 0;
  int failed = 0;                       // could not be converted
  int unreadable = 0;                   // files the scan could not read
  std::vector<FileNote> failures;       // the failed and unreadable files
  std::vector<FileNote> unreadFolders;  // folders the scan could not read: nothing below them was seen
  std::vector<FileNote> skipped;        // left out by the scan: unreadable, symbolic links, not text,
                                        // pipes, sockets and devices
  std::vector<FileNote> removed;        // temporaries of interrupted conversions that the scan removed
  std::vector<FileNote> kept;           // files of interrupted conversions that the scan kept, and why
  std::vector<FileNote> unprotected;    // converted where no lease could see every other program
  bool scanFailed = false;              // the scan itself stopped on an error
  std::string scanError;
  // Files counted as not converted in the end message.
  int NotConverted() const { return failed + unreadable; }
};

struct ModuleState {
  std::int32_t gLanguage = 0;
  std::u16string gFontName;
  LineEnd gPlatForm = LineEnd::Dos;  // set by each VerifyFormat before its windows open
  std::u16string gFolder;
  RunResult lastRun;
};

// The module state.
ModuleState& Global();

// True when the French texts apply.
inline bool French() { return Global().gLanguage == fcFrench; }
// The language of the library's texts.
inline TextLanguage Language() { return French() ? TextLanguage::French : TextLanguage::English; }
// The library's text `id` in its language.
inline std::u16string Text(ConverterText id) { return zcom::Utf8ToUtf16(TextOf(id, Language())); }

// The library's CommonServices object, created on first use; throws zcom::ComError when it
// cannot be created.
zcom::services::ICommonServices& Services();
// Lets go of the library's CommonServices object, as its DllCanUnloadNow does once no object of
// the library is left; the next call that needs one makes another.
void ReleaseCommonServices();

// Gives a form the library's font and language.
void ApplyFont(zforms::Form& form);

}  // namespace zelmar::converter
