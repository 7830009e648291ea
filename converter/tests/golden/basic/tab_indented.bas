* A program indented with tabs, as many real ones are
	R=""
	CALL FILE.OPENS
	OPEN "CUSTOMERS" TO F.CUST ELSE STOP
	* read every customer
	SELECT F.CUST
	LOOP
		READNEXT ID ELSE DONE = TRUE
	UNTIL DONE DO
		READ REC FROM F.CUST, ID THEN
			FOR I = 1	TO 3
				IF REC<I> = "" THEN R := "	-"
			NEXT I
		END ELSE
			CRT "missing	":ID
		END
	REPEAT
100	COUNT = 0
	REM	count down
	LOOP
		COUNT += 1
	UNTIL	COUNT > 9	REPEAT
	BEGIN CASE
		CASE R = ""
			GOSUB SHOW.IT
	END CASE
	STOP
SHOW.IT:	* show what was found
	CRT R
	RETURN
END
