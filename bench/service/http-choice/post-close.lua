-- One request per connection, as the journal client makes them.
wrk.method = "POST"
wrk.body = "name=u_do_group_visit&P2=5001&P1=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Connection"] = "close"
