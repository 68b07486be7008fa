/*
 * Stores the object word, name, declared parameters and return type that a command class passes
 * up, and stamps the first two on its replies, so an Execute supplies only the outcome and the
 * response.
 */
#include "jsonengine/Callback.h"

#include "jsonengine/ReplyForms.h"

namespace velk::jsonengine {

Callback::Callback(
    std::string objectWord, std::string commandName, DeclaredParameters declaredParameters, std::string returnType)
    : m_ObjectWord(std::move(objectWord))
    , m_CommandName(std::move(commandName))
    , m_DeclaredParameters(std::move(declaredParameters))
    , m_ReturnType(std::move(returnType))
{
}

std::string Callback::Reply(bool succeeded, const std::string& response) const
{
    return MakeReply(succeeded, m_ObjectWord, m_CommandName, response);
}

} // namespace velk::jsonengine
