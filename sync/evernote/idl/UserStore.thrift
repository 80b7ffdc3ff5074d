// The account side of the note service: the signed-in user and a public user's id.
include "Types.thrift"
include "Errors.thrift"

namespace cpp edam

service UserStore {
  Types.User getUser(1: string authenticationToken)
    throws (1: Errors.EDAMUserException userException, 2: Errors.EDAMSystemException systemException),

  Types.PublicUserInfo getPublicUserInfo(1: string username)
    throws (1: Errors.EDAMNotFoundException notFoundException,
            2: Errors.EDAMSystemException systemException,
            3: Errors.EDAMUserException userException)
}
