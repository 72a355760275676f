/*
 * Opens libcups at run time and fills one function pointer for each libcups call that the print
 * client makes. LoadCups opens the library, looks up each name through Bind and installs the
 * password callback before it answers true. It is all or nothing: one missing function closes the
 * library again and leaves the reason for LoadError. Library and Error are plain globals without a
 * lock.
 */
#include "platform/posix/cups_library.h"

#include <dlfcn.h>

namespace platform::cups {

// Each type comes from the CUPS header through decltype, which does not evaluate its operand, so
// no link-time reference to libcups arises. The pointers are null until BindAll fills them.
decltype(&::cupsEncryption) cupsEncryption;
decltype(&::cupsGetResponse) cupsGetResponse;
decltype(&::cupsSendRequest) cupsSendRequest;
decltype(&::cupsServer) cupsServer;
decltype(&::cupsUser) cupsUser;
decltype(&::cupsWriteRequestData) cupsWriteRequestData;
decltype(&::httpAddrFreeList) httpAddrFreeList;
decltype(&::httpAddrGetList) httpAddrGetList;
decltype(&::httpAddrLength) httpAddrLength;
decltype(&::httpAssembleURIf) httpAssembleURIf;
decltype(&::httpClose) httpClose;
decltype(&::httpConnect2) httpConnect2;
decltype(&::httpError) httpError;
decltype(&::httpFlushWrite) httpFlushWrite;
decltype(&::httpGetFd) httpGetFd;
decltype(&::httpGetField) httpGetField;
decltype(&::httpGetStatus) httpGetStatus;
decltype(&::httpReconnect2) httpReconnect2;
decltype(&::httpSeparateURI) httpSeparateURI;
decltype(&::httpSetTimeout) httpSetTimeout;
decltype(&::httpStatus) httpStatus;
decltype(&::ippAddBoolean) ippAddBoolean;
decltype(&::ippAddInteger) ippAddInteger;
decltype(&::ippAddString) ippAddString;
decltype(&::ippDelete) ippDelete;
decltype(&::ippErrorString) ippErrorString;
decltype(&::ippFindAttribute) ippFindAttribute;
decltype(&::ippGetInteger) ippGetInteger;
decltype(&::ippGetStatusCode) ippGetStatusCode;
decltype(&::ippGetString) ippGetString;
decltype(&::ippLength) ippLength;
decltype(&::ippNewRequest) ippNewRequest;
decltype(&::ippPort) ippPort;

namespace {

// The versioned name: the development package's unversioned link may be missing,
// and a future major version need not keep this interface.
constexpr const char* LibraryName = "libcups.so.2";

// Non-null after LoadCups returns only if every function was bound.
void* Library = nullptr;
std::string Error;

// Reads Library, so the library must be open first.
template <typename Function>
bool Bind(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(Library, name));
    if (function == nullptr) Error = std::string(LibraryName) + " has no " + name;
    return function != nullptr;
}

bool BindAll()
{
// Inside this namespace the bare name means the pointer, not the libcups function, and #name gives
// dlsym the same spelling.
#define VRSHELL_BIND(name) Bind(name, #name)
    // && stops at the first missing function, so Error names that one.
    return VRSHELL_BIND(cupsEncryption) && VRSHELL_BIND(cupsGetResponse) && VRSHELL_BIND(cupsSendRequest) &&
           VRSHELL_BIND(cupsServer) && VRSHELL_BIND(cupsUser) && VRSHELL_BIND(cupsWriteRequestData) &&
           VRSHELL_BIND(httpAddrFreeList) && VRSHELL_BIND(httpAddrGetList) && VRSHELL_BIND(httpAddrLength) &&
           VRSHELL_BIND(httpAssembleURIf) && VRSHELL_BIND(httpClose) && VRSHELL_BIND(httpConnect2) &&
           VRSHELL_BIND(httpError) && VRSHELL_BIND(httpFlushWrite) && VRSHELL_BIND(httpGetFd) &&
           VRSHELL_BIND(httpGetField) && VRSHELL_BIND(httpGetStatus) && VRSHELL_BIND(httpReconnect2) &&
           VRSHELL_BIND(httpSeparateURI) && VRSHELL_BIND(httpSetTimeout) && VRSHELL_BIND(httpStatus) &&
           VRSHELL_BIND(ippAddBoolean) && VRSHELL_BIND(ippAddInteger) && VRSHELL_BIND(ippAddString) &&
           VRSHELL_BIND(ippDelete) && VRSHELL_BIND(ippErrorString) && VRSHELL_BIND(ippFindAttribute) &&
           VRSHELL_BIND(ippGetInteger) && VRSHELL_BIND(ippGetStatusCode) && VRSHELL_BIND(ippGetString) &&
           VRSHELL_BIND(ippLength) && VRSHELL_BIND(ippNewRequest) && VRSHELL_BIND(ippPort);
#undef VRSHELL_BIND
}

// libcups would ask for a password on the terminal the shell is drawing on; a server
// that wants one refuses the request instead.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

// A library that could not be loaded is looked for again at the next printout, so
// one installed meanwhile is found.
bool LoadCups()
{
    if (Library != nullptr) return true;
    // RTLD_NOW makes an unresolvable function fail here, not in the middle of a request.
    Library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr) {
        // dlerror may return null, from which a std::string must not be built.
        const char* why = dlerror();
        Error = why != nullptr ? why : LibraryName;
        return false;
    }
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2 = nullptr;
    if (!Bind(cupsSetPasswordCB2, "cupsSetPasswordCB2") || !BindAll()) {
        dlclose(Library);
        // Without this the next call would take the closed library for a loaded one.
        Library = nullptr;
        return false;
    }
    // libcups keeps this callback per thread, so LoadCups must first run on the thread that makes
    // the requests.
    cupsSetPasswordCB2(NoPassword, nullptr);
    return true;
}

// Meaningful only after LoadCups has answered false; a later success does not clear the text.
const std::string& LoadError() { return Error; }

}  // namespace platform::cups
