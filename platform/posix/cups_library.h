#pragma once
// libcups, loaded the first time a printout goes to a spooler: a shell that never
// prints to one never maps the print stack and its thirty libraries, and one on a
// machine without libcups starts and prints to devices and files all the same.
//
// The functions are called through these pointers, named as libcups names them, once
// LoadCups has answered true.

#include <cups/cups.h>

#include <string>

namespace platform::cups {

// True once the library is loaded; false, with the reason in LoadError, when it cannot
// be loaded or lacks a function.
bool LoadCups();
const std::string& LoadError();

extern decltype(&::cupsEncryption) cupsEncryption;
extern decltype(&::cupsGetResponse) cupsGetResponse;
extern decltype(&::cupsSendRequest) cupsSendRequest;
extern decltype(&::cupsServer) cupsServer;
extern decltype(&::cupsUser) cupsUser;
extern decltype(&::cupsWriteRequestData) cupsWriteRequestData;
extern decltype(&::httpAddrFreeList) httpAddrFreeList;
extern decltype(&::httpAddrGetList) httpAddrGetList;
extern decltype(&::httpAddrLength) httpAddrLength;
extern decltype(&::httpAssembleURIf) httpAssembleURIf;
extern decltype(&::httpClose) httpClose;
extern decltype(&::httpConnect2) httpConnect2;
extern decltype(&::httpError) httpError;
extern decltype(&::httpFlushWrite) httpFlushWrite;
extern decltype(&::httpGetFd) httpGetFd;
extern decltype(&::httpGetField) httpGetField;
extern decltype(&::httpGetStatus) httpGetStatus;
extern decltype(&::httpReconnect2) httpReconnect2;
extern decltype(&::httpSeparateURI) httpSeparateURI;
extern decltype(&::httpSetTimeout) httpSetTimeout;
extern decltype(&::httpStatus) httpStatus;
extern decltype(&::ippAddBoolean) ippAddBoolean;
extern decltype(&::ippAddInteger) ippAddInteger;
extern decltype(&::ippAddString) ippAddString;
extern decltype(&::ippDelete) ippDelete;
extern decltype(&::ippErrorString) ippErrorString;
extern decltype(&::ippFindAttribute) ippFindAttribute;
extern decltype(&::ippGetInteger) ippGetInteger;
extern decltype(&::ippGetStatusCode) ippGetStatusCode;
extern decltype(&::ippGetString) ippGetString;
extern decltype(&::ippLength) ippLength;
extern decltype(&::ippNewRequest) ippNewRequest;
extern decltype(&::ippPort) ippPort;

}  // namespace platform::cups
