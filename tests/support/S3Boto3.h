#pragma once
// boto3 itself against the local S3 server, where this machine's python3 has it (Debian package
// python3-boto3).
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <string>

namespace velmora::test {

// Whether boto3 can be imported by this machine's python3.
inline bool HasBoto3() {
    TTempFolder folder;
    const std::string probe = folder.File("probe.py");
    TTempFolder::Write(probe, "import boto3\n");
    return RunCommandIn({"/usr/bin/env", "python3", probe}, folder, environ).Exit == 0;
}

// Runs Script in python3 after a preamble that makes `s3`, a boto3 client of the server at Endpoint
// with TS3TestServer's keys, signing version 2 ("s3") with path-style addressing, `b` the bucket
// "velmora-test", and `run(what, call)`, which prints What and the call's result, or the status and
// code of the error it met. Its reads wait ReadTimeoutS seconds at most.
inline TProgramRun RunBoto3(const std::string& endpoint, const std::string& script, int readTimeoutS = 60) {
    TTempFolder folder;
    const std::string file = folder.File("client.py");
    TTempFolder::Write(file, R"(import base64, hashlib, sys
import boto3
from botocore.config import Config
from botocore.exceptions import ClientError
s3 = boto3.client('s3', endpoint_url=sys.argv[1], aws_access_key_id=sys.argv[2], aws_secret_access_key=sys.argv[3],
                  region_name='us-east-1',
                  config=Config(signature_version='s3', s3={'addressing_style': 'path'}, retries={'max_attempts': 1},
                                read_timeout=int(sys.argv[4])))
# botocore 1.28 to 1.30 (Debian's is 1.29) signs the literal query of an operation's path
# ("/bucket?list-type=2", "/bucket/key?uploads") and then the subresources again, which S3 refuses;
# later versions sign the path alone, as here.
def path_alone(request, **kwargs):
    if request.auth_path and '?' in request.auth_path:
        request.auth_path = request.auth_path.split('?')[0]
s3.meta.events.register('before-sign.s3', path_alone)
b = 'velmora-test'
def run(what, call):
    try:
        print(what, call())
    except ClientError as e:
        print(what, e.response['ResponseMetadata']['HTTPStatusCode'], e.response['Error']['Code'])
)" + script);
    return RunCommandIn({"/usr/bin/env", "python3", file, endpoint, TS3TestServer::AccessKeyId, TS3TestServer::SecretKey,
                         std::to_string(readTimeoutS)},
                        folder, environ, std::chrono::milliseconds(120000));
}

}  // namespace velmora::test
