-- One request per connection, as the journal client makes them: the request
-- comes from BENCH_METHOD and BENCH_BODY.
wrk.method = os.getenv("BENCH_METHOD") or "POST"
wrk.body = os.getenv("BENCH_BODY")
if wrk.method == "POST" then
  wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
end
wrk.headers["Connection"] = "close"

function done(summary, latency, requests)
  local errors = summary.errors
  io.write(string.format("RESULT %.0f %.3f %d %d\n", summary.requests / (summary.duration / 1e6),
                         latency:percentile(99) / 1000, summary.requests,
                         errors.connect + errors.read + errors.write + errors.status + errors.timeout))
end
