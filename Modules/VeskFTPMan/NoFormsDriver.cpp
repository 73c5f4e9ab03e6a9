// Stand-in while the library is built without its windows.
#include "ModFtpManager.h"

namespace vftp {

namespace {
// Every session request throws E_NOTIMPL, which the calling class's Guarded turns into that status
// for the host.
class NoFormsDriver final : public SessionDriver {
 public:
  SingleSessionResult RunSingleFile(const std::u16string&, const std::u16string&, const std::u16string&,
                                    const std::u16string&, const std::u16string&, SessionCommand) override {
    throw zcom::ComError(zcom::E_NOTIMPL, "the FTP windows are not built");
  }
  void RunSiteManager(const std::u16string&, const std::u16string&, const std::u16string&,
                      const std::u16string&) override {
    throw zcom::ComError(zcom::E_NOTIMPL, "the FTP windows are not built");
  }
};
}  // namespace

// One driver object serves for the library's life; Sessions falls back to it when no replacement
// is set.
SessionDriver& FormsSessionDriver() {
  static NoFormsDriver d;
  return d;
}

}  // namespace vftp
